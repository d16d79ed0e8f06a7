/*
 * Turns the channel directory's listing into list groups and items. Texts arrive as GBK and are
 * converted to the list's encoding. Each category becomes a group, and each channel becomes an
 * item with its link under the name.
 */
#include "app/viewer/DirectoryList.h"

#include "platform/text/Gbk.h"
#include "resources/Resources.h"

namespace {

// The site writes GBK; a list made for UTF-8 takes its texts converted.
std::string InListText(const QQListBox& list, const std::string& gbk) {
  // A list not set to UTF-8 takes the GBK text unchanged.
  return list.GetTextEncoding() == TextEncoding::kUtf8 ? GbkToUtf8(gbk) : gbk;
}

std::string CategoryName(const QQListBox& list, const std::string& heading, std::string_view label) {
  if (label.empty()) return InListText(list, heading);
  const std::string tail = " · " + std::string(label);
  // The heading is GBK and the label UTF-8, so whichever differs from the list's encoding is
  // converted. For a UTF-8 list that is the heading; for a GBK list it is the tail.
  return list.GetTextEncoding() == TextEncoding::kUtf8 ? GbkToUtf8(heading) + tail : heading + Utf8ToGbk(tail);
}

void AddChannels(QQListBox& list, const std::vector<DirectoryChannel>& channels, std::int32_t groupHandle,
                 std::vector<std::int32_t>* items) {
  ItemInfo info;
  info.groupHandle = groupHandle;
  info.avatarPicture.assign(resources::DefaultAvatar().begin(), resources::DefaultAvatar().end());
  // Every directory channel is shown online, in colour 0, with the default avatar.
  info.nameColour = 0;
  info.online = 1;
  for (const DirectoryChannel& channel : channels) {
    info.signature = InListText(list, channel.link);
    info.name = InListText(list, channel.name);
    // A handle is recorded only when the item was added and a vector was given.
    if (list.AddItem(info) && items) items->push_back(info.itemHandle);
  }
}

void AddReadCategories(QQListBox& list, const std::vector<DirectoryCategory>& categories, std::string_view label,
                       std::vector<std::int32_t>* items) {
  for (const DirectoryCategory& category : categories)
    AddChannels(list, category.channels, list.AddGroup(CategoryName(list, category.heading, label)), items);
}

}  // namespace

bool AddCategoryChannels(QQListBox& list, std::string_view stretch, std::int32_t groupHandle,
                         std::vector<std::int32_t>* items) {
  std::vector<DirectoryChannel> channels;
  // Channels read before the engine gave up are still added; the result only reports whether the
  // stretch was read whole.
  const bool whole = ReadCategoryChannels(stretch, channels);
  AddChannels(list, channels, groupHandle, items);
  return whole;
}

void AddCategories(QQListBox& list, std::string_view boxText, std::string_view label,
                   std::vector<std::int32_t>* items) {
  AddReadCategories(list, ReadCategories(boxText), label, items);
}

void LoadChannelDirectory(QQListBox& list, const HttpOptions& options) {
  const ListingPage listing = FetchListingPage(options);
  std::string failure;
  // The failure text is dropped here, and a failed fetch adds nothing.
  if (listing.fetched) AddListingPage(list, listing.page, failure);
}

bool AddDirectoryListing(QQListBox& list, const DirectoryListing& listing, std::string& failure,
                         std::string_view label, std::vector<std::int32_t>* items) {
  // With no box, nothing is added and the failure text is set.
  if (!listing.hasBox) {
    failure = "频道列表页面中没有频道";
    return false;
  }
  AddReadCategories(list, listing.categories, label, items);
  return true;
}

bool AddListingPage(QQListBox& list, std::string_view page, std::string& failure, std::string_view label,
                    std::vector<std::int32_t>* items) {
  return AddDirectoryListing(list, ReadListingPage(page), failure, label, items);
}
