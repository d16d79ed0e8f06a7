// The channel directory: the directory site's listing page, cut into
// categories (groups of the list) and channels (their items).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "listbox/QQListBox.h"
#include "platform/net/Http.h"

// "http://" + the directory site's host + "/". The viewer may point it
// elsewhere at start (the demo directory, tests).
std::string DirectorySiteRoot();
void SetDirectorySiteRoot(std::string root);
// The listing page: the root followed by "index.asp?action=list".
std::string ListingPageAddress();

// Fetches the listing page and adds its categories and channels to the
// list. A failed fetch leaves the list as it was. Blocks: the window
// loads through its viewer (Viewer.h) instead.
void LoadChannelDirectory(QQListBox& list, const HttpOptions& options = {});

// The listing page, or what went wrong in the user's words (UTF-8).
// Blocks; safe on any thread.
struct ListingPage {
  bool fetched = false;
  std::string page;     // GBK, as the site sends it
  std::string failure;  // when not fetched
};
ListingPage FetchListingPage(const HttpOptions& options = {});

// The listing page as read, before anything is added to a list: texts in
// GBK as the site writes them. Reading is pure and may take seconds on a
// hostile page, so the window reads off its own thread and only adds.
struct DirectoryChannel {
  std::string link, name;
};
struct DirectoryCategory {
  std::string heading;
  std::vector<DirectoryChannel> channels;
};
struct DirectoryListing {
  bool hasBox = false;
  std::vector<DirectoryCategory> categories;
};
DirectoryListing ReadListingPage(std::string_view page);

// Adds a listing read; false, with the reason in the user's words, when
// the page had no channel box. The label and items as below.
bool AddDirectoryListing(QQListBox& list, const DirectoryListing& listing, std::string& failure,
                         std::string_view label = {}, std::vector<std::int32_t>* items = nullptr);

// Adds the page's categories and channels; false, with the reason in the
// user's words, when the page has no channel box. A `label` (UTF-8), when
// not empty, follows each category's name: "新闻 · 频道目录". The channels'
// handles are appended to `items` when given.
bool AddListingPage(QQListBox& list, std::string_view page, std::string& failure, std::string_view label = {},
                    std::vector<std::int32_t>* items = nullptr);

// The page's channel box: the text between the first "<div class='box'>"
// and the first "</div>\r\n</div>" after it; empty when there is none.
// The page ends at its first zero byte.
std::string BoxText(std::string_view page);

// Every category of the box, in page order, each with its channels. A
// category's channels are the links between the end of its heading and the
// start of the next heading (the end of the box for the last one).
// Whatever the regular-expression engine refuses ends the work, leaving
// what was read so far.
std::vector<DirectoryCategory> ReadCategories(std::string_view boxText);
// The channel links of one category's stretch of the box, appended to
// `channels`; false when the regular-expression engine gave up on it part
// way.
bool ReadCategoryChannels(std::string_view stretch, std::vector<DirectoryChannel>& channels);

// Adds every category of the box as ReadCategories reads it. The channels'
// handles go to `items` as above.
void AddCategories(QQListBox& list, std::string_view boxText, std::string_view label = {},
                   std::vector<std::int32_t>* items = nullptr);

// Adds the channel links of one category's stretch of the box; false when
// the regular-expression engine gave up on it part way.
bool AddCategoryChannels(QQListBox& list, std::string_view stretch, std::int32_t groupHandle,
                         std::vector<std::int32_t>* items = nullptr);
