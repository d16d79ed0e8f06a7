// Where channels come from: the directory site, and playlists (files or
// web addresses). Every source's categories become groups of the one
// channel list; with more than one source a group's name carries its
// source's name.
#pragma once

#include <string>
#include <vector>

struct Source {
  enum class Kind { kDirectory, kPlaylist };
  Kind kind = Kind::kPlaylist;
  std::string name;     // UTF-8
  std::string address;  // a playlist's file path or web address; empty for the directory
  std::string guide;    // a programme guide the user gave for a playlist, in place of those it names
  bool operator==(const Source&) const = default;
};

// The directory site's name among the sources.
inline constexpr char kDirectoryName[] = "频道目录";

// The directory site alone: the sources of a first start.
std::vector<Source> DefaultSources();
// A playlist source named after the last part of its address.
Source PlaylistSource(std::string address);

// The name a group of `source` takes in a list of `sourceCount` sources.
std::string GroupLabel(const Source& source, std::size_t sourceCount);
