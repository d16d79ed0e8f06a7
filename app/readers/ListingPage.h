// The directory site's listing page, read: its channel box cut into
// categories (groups of the list) and channels (their items). Texts stay
// GBK as the site writes them. Reading is pure and may take seconds on a
// hostile page, so the window reads off its own thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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
