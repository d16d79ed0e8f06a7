// The favourite channels, kept beside the sources as a small text file,
// one favourite a line in the order added, that a person can read and
// edit:
//
//   # znv: favourite channels, in the order added
//   directory<TAB>play.asp?id=12
//   playlist<TAB>http://lists.example/tv.m3u<TAB>http://cdn.example/one.m3u8
//
// A favourite names its source and the channel's address in it, never a
// place in a list: it is found again however the source orders its
// channels, and stays kept while its source cannot be read.
#pragma once

#include <compare>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct Favourite {
  std::string source;   // its source's address; empty for the directory site
  std::string address;  // the channel's address as its source gives it
  auto operator<=>(const Favourite&) const = default;
};

// $XDG_CONFIG_HOME/znv/favourites.
std::filesystem::path FavouritesFilePath();
// None when the file is missing; a second line of the same favourite is
// passed over, and lines that name none are counted in `unreadable`.
std::vector<Favourite> ReadFavourites(const std::filesystem::path& file, std::size_t* unreadable = nullptr);
// A change of the file as it is now, whoever else changed it: the other
// lines stay as they are. False when it could not be written.
bool AddFavouriteTo(const std::filesystem::path& file, const Favourite& favourite);
bool RemoveFavouriteFrom(const std::filesystem::path& file, const Favourite& favourite);
