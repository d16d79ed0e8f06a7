/*
 * Reads and rewrites the favourites file as TAB-separated record lines: FavouriteOfLine turns a
 * line into a Favourite and LineOf writes one back. Adding and removing go through ChangeLines,
 * which hands the file's lines to a lambda and is given kHeader. Both compare favourites in the
 * form they have after a trip through the file (AsWritten), so a favourite matches the line
 * already written for it even when the file could not keep its text exactly.
 */
#include "app/favourites/Favourites.h"

#include <algorithm>

#include "app/sources/Sources.h"
#include "platform/files/LineFile.h"

std::filesystem::path FavouritesFilePath() { return SourcesFilePath().parent_path() / "favourites"; }

namespace {

constexpr char kHeader[] =
    "# znv: favourite channels, in the order added (kind, source address, channel address; TAB between)";

std::optional<Favourite> FavouriteOfLine(std::string_view line) {
  const std::vector<std::string_view> fields = LineFields(line);
  Favourite favourite;
  // A "directory" line needs an address field; a "playlist" line needs a non-empty source and an
  // address field.
  if (fields[0] == "directory" && fields.size() > 1)
    favourite = {"", std::string(fields[1])};
  else if (fields[0] == "playlist" && fields.size() > 2 && !fields[1].empty())
    favourite = {std::string(fields[1]), std::string(fields[2])};
  // An unknown kind, too few fields or an empty address all leave the address empty, so the line
  // names no favourite.
  if (favourite.address.empty()) return std::nullopt;
  return favourite;
}

std::string LineOf(const Favourite& favourite) {
  // An empty source is what marks a directory favourite, so it gets the two-field form.
  if (favourite.source.empty()) return "directory\t" + OneLineField(favourite.address);
  return "playlist\t" + OneLineField(favourite.source) + '\t' + OneLineField(favourite.address);
}

// The favourite as its line reads back: a TAB or a line break in it is a
// space in the file.
Favourite AsWritten(const Favourite& favourite) { return FavouriteOfLine(LineOf(favourite)).value_or(favourite); }

}  // namespace

std::vector<Favourite> ReadFavourites(const std::filesystem::path& file, std::size_t* unreadable) {
  std::vector<Favourite> favourites;
  for (const std::string& line : ReadLines(file)) {
    if (!IsRecordLine(line)) continue;
    std::optional<Favourite> favourite = FavouriteOfLine(line);
    if (!favourite) {
      if (unreadable) ++*unreadable;
      continue;
    }
    // Duplicates keep the place of their first line, so the order stays that of the file.
    if (std::find(favourites.begin(), favourites.end(), *favourite) == favourites.end())
      favourites.push_back(std::move(*favourite));
  }
  return favourites;
}

bool AddFavouriteTo(const std::filesystem::path& file, const Favourite& favourite) {
  const Favourite written = AsWritten(favourite);
  return ChangeLines(
      file,
      [&written](std::vector<std::string>& lines) {
        // Adding is idempotent: if a line already names this favourite, the lines are left as they
        // were.
        if (std::none_of(lines.begin(), lines.end(),
                         [&written](const std::string& line) { return FavouriteOfLine(line) == written; }))
          lines.push_back(LineOf(written));
      },
      {kHeader});
}

bool RemoveFavouriteFrom(const std::filesystem::path& file, const Favourite& favourite) {
  const Favourite written = AsWritten(favourite);
  return ChangeLines(
      file,
      [&written](std::vector<std::string>& lines) {
        // Every line naming it goes, duplicates included; comments and unreadable lines never
        // compare equal and stay.
        std::erase_if(lines, [&written](const std::string& line) { return FavouriteOfLine(line) == written; });
      },
      {kHeader});
}
