// The channel directory in a list: the listing page's categories become
// groups and their channels items, a channel's link the line under its
// name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/net/ListingFetch.h"
#include "app/readers/ListingPage.h"
#include "listbox/QQListBox.h"
#include "platform/net/Http.h"

// Fetches the listing page and adds its categories and channels to the
// list. A failed fetch leaves the list as it was. Blocks: the window
// loads through its viewer (Viewer.h) instead.
void LoadChannelDirectory(QQListBox& list, const HttpOptions& options = {});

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

// Adds every category of the box as ReadCategories reads it. The channels'
// handles go to `items` as above.
void AddCategories(QQListBox& list, std::string_view boxText, std::string_view label = {},
                   std::vector<std::int32_t>* items = nullptr);

// Adds the channel links of one category's stretch of the box; false when
// the regular-expression engine gave up on it part way.
bool AddCategoryChannels(QQListBox& list, std::string_view stretch, std::int32_t groupHandle,
                         std::vector<std::int32_t>* items = nullptr);
