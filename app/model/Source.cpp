/*
 * Builds the sources the viewer starts with and playlist sources named after their addresses, and
 * chooses the group label that tells sources apart in the one channel list.
 */
#include "app/model/Source.h"

#include <string_view>

std::vector<Source> DefaultSources() { return {{Source::Kind::kDirectory, kDirectoryName, "", ""}}; }

Source PlaylistSource(std::string address) {
  // The name is cut from a view of `address`: trailing slashes go, then everything up to the last
  // slash, then any query, then the last extension. "a/b/news.m3u8/" becomes "news". A leading dot
  // is kept, so ".m3u" stays whole, and an empty result falls back to the whole address.
  std::string_view name = address;
  while (!name.empty() && name.back() == '/') name.remove_suffix(1);
  if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (const std::size_t query = name.find('?'); query != std::string_view::npos) name = name.substr(0, query);
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return {Source::Kind::kPlaylist, name.empty() ? address : std::string(name), std::move(address), ""};
}

// With a single source, groups carry no source name.
std::string GroupLabel(const Source& source, std::size_t sourceCount) {
  return sourceCount > 1 ? source.name : std::string();
}
