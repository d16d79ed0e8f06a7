#include "app/favourites/Favourites.h"

#include <algorithm>
#include <fstream>

#include "app/sources/Sources.h"
#include "platform/files/AtomicFile.h"

namespace {

constexpr char kHeader[] =
    "# znv: favourite channels, in the order added (kind, source address, channel address; TAB between)\n";

}  // namespace

std::filesystem::path FavouritesFilePath() { return SourcesFilePath().parent_path() / "favourites"; }

std::vector<Favourite> ReadFavourites(const std::filesystem::path& file) {
  std::vector<Favourite> favourites;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    const std::vector<std::string_view> fields = LineFields(line);
    Favourite favourite;
    if (fields[0] == "directory" && fields.size() > 1)
      favourite = {"", std::string(fields[1])};
    else if (fields[0] == "playlist" && fields.size() > 2 && !fields[1].empty())
      favourite = {std::string(fields[1]), std::string(fields[2])};
    if (favourite.address.empty() || std::find(favourites.begin(), favourites.end(), favourite) != favourites.end())
      continue;
    favourites.push_back(std::move(favourite));
  }
  return favourites;
}

bool WriteFavourites(const std::filesystem::path& file, const std::vector<Favourite>& favourites) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  return WriteFileAtomically(file, [&favourites](std::ostream& out) {
    out << kHeader;
    for (const Favourite& favourite : favourites) {
      if (favourite.source.empty())
        out << "directory\t" << OneLineField(favourite.address) << '\n';
      else
        out << "playlist\t" << OneLineField(favourite.source) << '\t' << OneLineField(favourite.address) << '\n';
    }
  });
}
