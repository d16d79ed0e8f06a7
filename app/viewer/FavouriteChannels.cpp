// The favourites: kept in the store in the order added, each naming its
// source and the channel's address; a load makes the group 收藏 first when
// there are any, and puts in it a further row of each favourite's channel
// as its source arrives, in the order the favourites were added. A
// favourite whose channel is not in the list stays kept. The group goes
// when it holds no row (once the load is over); since a list only appends
// groups, a group made again for a favourite added then stands last until
// the next load. The last channel played comes back the same way.
#include <algorithm>

#include "app/viewer/Viewer.h"

namespace {

constexpr char kFavouritesGroup[] = "收藏";

}  // namespace

bool Viewer::IsKept(const Favourite& favourite) const {
  return std::find(favourites_.kept.begin(), favourites_.kept.end(), favourite) != favourites_.kept.end();
}

// The favourite a channel is, or would be: its source and its address.
std::optional<Favourite> Viewer::FavouriteOf(ChannelId id) const {
  const Channel* channel = model_.Find(id);
  if (!channel || channel->address.empty()) return std::nullopt;
  return Favourite{model_.sources()[channel->source].address, std::string(channel->address)};
}

// The group's rows in the order the favourites were added, whatever order
// their channels came in: a list only appends, so from the first row out
// of place on they are made again, each with its channel's logo.
void Viewer::PlaceFavouriteCopies() {
  if (favourites_.group == 0) return;
  std::vector<Favourite> shown;
  // A channel the list leaves out (a dead one, hidden) has no row to copy.
  for (const Favourite& favourite : favourites_.kept)
    if (const auto found = favourites_.found.find(favourite);
        found != favourites_.found.end() && !rows_.RowsOf(found->second).empty())
      shown.push_back(favourite);
  std::size_t inPlace = 0;
  while (inPlace < favourites_.copies.size() && inPlace < shown.size() &&
         favourites_.copies[inPlace].favourite == shown[inPlace])
    ++inPlace;
  for (std::size_t i = inPlace; i < favourites_.copies.size(); ++i) rows_.RemoveRow(favourites_.copies[i].row);
  favourites_.copies.resize(inPlace);
  std::vector<LogoRequest> logos;
  for (std::size_t i = inPlace; i < shown.size(); ++i) {
    const ChannelId id = favourites_.found.at(shown[i]);
    const std::int32_t row = rows_.AddRow(favourites_.group, id, programmes_.LineOf(id));
    if (row == 0) continue;
    favourites_.copies.push_back({shown[i], row});
    if (const Channel* channel = model_.Find(id); channel && !channel->logo.empty())
      logos.push_back({row, std::string(channel->logo)});
  }
  if (!logos.empty()) logos_.Load(std::move(logos), loading_.options);
}

// The group 收藏, open, at the end of the list, unless it is there.
void Viewer::MakeFavouritesGroup() {
  if (favourites_.group == 0) favourites_.group = list_.AddGroup(kFavouritesGroup, 1);
}

// The channel kept as a favourite and given a row in the group; false
// when it is one already or names none.
bool Viewer::AddFavourite(ChannelId id) {
  const std::optional<Favourite> favourite = FavouriteOf(id);
  if (!favourite || IsKept(*favourite)) return false;
  favourites_.kept.push_back(*favourite);
  favourites_.found.emplace(*favourite, id);
  // A load makes the group first; a list only appends groups, so a group
  // made here stands last until the next load.
  MakeFavouritesGroup();
  PlaceFavouriteCopies();
  Keep([kept = *favourite](Store& store) { return store.AddFavourite(kept); }, storePath_);
  return true;
}

// An empty group goes, unless a load may still fill it: favourites whose
// sources are gone or failed leave no empty group behind.
void Viewer::DropEmptyFavouritesGroup() {
  if (favourites_.group == 0 || !favourites_.copies.empty() || ChannelsLoading()) return;
  list_.DeleteGroup(favourites_.group);
  favourites_.group = 0;
}

// The channel no longer kept, its row in the group gone, and the group too
// with the last row; false when it is none.
bool Viewer::RemoveFavourite(ChannelId id) {
  const std::optional<Favourite> favourite = FavouriteOf(id);
  if (!favourite || !IsKept(*favourite)) return false;
  std::erase(favourites_.kept, *favourite);
  favourites_.found.erase(*favourite);
  const auto copy = std::find_if(favourites_.copies.begin(), favourites_.copies.end(),
                                 [&](const Favourites::Copy& c) { return c.favourite == *favourite; });
  if (copy != favourites_.copies.end()) {
    rows_.RemoveRow(copy->row);
    favourites_.copies.erase(copy);
  }
  DropEmptyFavouritesGroup();
  Keep([kept = *favourite](Store& store) { return store.RemoveFavourite(kept); }, storePath_);
  return true;
}

// The last channel played, found again: selected, and played when the
// settings say so.
void Viewer::ComeBackToLastChannel(ChannelId id) {
  const std::vector<std::int32_t> rows = rows_.RowsOf(id);
  if (rows.empty()) return;
  // Only a row shown can be selected.
  list_.ExpandGroup(list_.GetItemGroup(rows.front()));
  list_.SelectItem(rows.front());
  if (settings_.playLastChannelAtStart) PlayChannel(rows.front());
}

// A source's channels are in (none when it failed): the favourites among
// them get their rows, and the last channel, when it is of this source,
// comes back. One pass over the channels, ended once nothing is looked for.
void Viewer::FindKeptChannels(std::uint32_t index) {
  const std::string& sourceAddress = model_.sources()[index].address;
  std::vector<std::string_view> wanted;
  for (const Favourite& favourite : favourites_.kept)
    if (favourite.source == sourceAddress && !favourites_.found.contains(favourite)) wanted.push_back(favourite.address);
  const bool lastHere = loading_.lastChannelPending && sourceAddress == settings_.lastSource;
  ChannelId last = 0;
  for (const Channel& channel : model_.ChannelsOf(index)) {
    if (wanted.empty() && (!lastHere || last != 0)) break;
    if (const auto found = std::find(wanted.begin(), wanted.end(), channel.address); found != wanted.end()) {
      favourites_.found.emplace(Favourite{sourceAddress, std::string(channel.address)}, channel.id);
      wanted.erase(found);
    }
    if (lastHere && last == 0 && channel.address == settings_.lastChannel) last = channel.id;
  }
  PlaceFavouriteCopies();
  if (!lastHere) return;
  loading_.lastChannelPending = false;
  ComeBackToLastChannel(last);
}
