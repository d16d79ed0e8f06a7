#include "app/directory/ChannelDirectory.h"

#include <mutex>

#include <boost/regex.hpp>

#include "app/net/FetchFailure.h"
#include "platform/text/Gbk.h"
#include "resources/Resources.h"

namespace {

// The four patterns of the listing page, Perl syntax, default options:
// "." matches line breaks too, "*?" is the shortest repetition.
const boost::regex& BoxPattern() {
  static const boost::regex pattern("(.*?)<div class='box'>(.*?)</div>\r\n</div>");
  return pattern;
}
const boost::regex& HeadingPattern() {
  static const boost::regex pattern("<div class='boxtop'(.*?)>(.*?)</div>(.*?)");
  return pattern;
}
const boost::regex& LinkPattern() {
  static const boost::regex pattern("<a id=(.*?)href='(.*?)'>(.*?)</a>");
  return pattern;
}

constexpr std::string_view kBoxStart = "<div class='box'>";
constexpr std::string_view kBoxEnd = "</div>\r\n</div>";

// Set on the window's thread, read by the loads' workers as well.
struct SiteRoot {
  std::mutex mutex;
  std::string root = "http://tv.vardo.example/";
};

SiteRoot& Root() {
  static SiteRoot root;
  return root;
}

// Every match of these patterns ends with `closing`; a search that starts
// after the last one can only fail, after scanning to the end. Searching
// up to it keeps a hostile page from costing time quadratic in its size.
std::string_view UpToLast(std::string_view text, std::string_view closing) {
  const std::size_t last = text.rfind(closing);
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + closing.size());
}

// The site writes GBK; a list made for UTF-8 takes its texts converted.
std::string InListText(const QQListBox& list, const std::string& gbk) {
  return list.GetTextEncoding() == TextEncoding::kUtf8 ? GbkToUtf8(gbk) : gbk;
}

std::string CategoryName(const QQListBox& list, const std::string& heading, std::string_view label) {
  if (label.empty()) return InListText(list, heading);
  const std::string tail = " · " + std::string(label);
  return list.GetTextEncoding() == TextEncoding::kUtf8 ? GbkToUtf8(heading) + tail : heading + Utf8ToGbk(tail);
}

}  // namespace

std::string DirectorySiteRoot() {
  std::lock_guard lock(Root().mutex);
  return Root().root;
}

void SetDirectorySiteRoot(std::string root) {
  std::lock_guard lock(Root().mutex);
  Root().root = std::move(root);
}

std::string ListingPageAddress() { return DirectorySiteRoot() + "index.asp?action=list"; }

std::string BoxText(std::string_view page) {
  page = page.substr(0, page.find('\0'));
  // Pattern 1 matches exactly when a box start has a box end after it;
  // without one the engine would retry from every start.
  const std::size_t start = page.find(kBoxStart);
  if (start == std::string_view::npos || page.find(kBoxEnd, start + kBoxStart.size()) == std::string_view::npos)
    return {};
  try {
    boost::match_results<std::string_view::const_iterator> match;
    if (boost::regex_search(page.begin(), page.end(), match, BoxPattern())) return match[2].str();
  } catch (const std::exception&) {
    // A page too complex for the engine has no box.
  }
  return {};
}

bool ReadCategoryChannels(std::string_view stretch, std::vector<DirectoryChannel>& channels) {
  const std::string_view searched = UpToLast(stretch, "</a>");
  try {
    using Iterator = boost::regex_iterator<std::string_view::const_iterator>;
    for (Iterator it(searched.begin(), searched.end(), LinkPattern()), end; it != end; ++it)
      channels.push_back({(*it)[2].str(), (*it)[3].str()});
  } catch (const std::exception&) {
    return false;  // the engine gave up; the channels found so far stay
  }
  return true;
}

std::vector<DirectoryCategory> ReadCategories(std::string_view boxText) {
  std::vector<DirectoryCategory> categories;
  const std::string_view searched = UpToLast(boxText, "</div>");
  try {
    // A heading's channels end where the next heading starts, so each
    // category is read once the heading after it has been found.
    using Iterator = boost::regex_iterator<std::string_view::const_iterator>;
    std::size_t stretchStart = 0;
    for (Iterator it(searched.begin(), searched.end(), HeadingPattern()), end; it != end; ++it) {
      const auto headingStart = static_cast<std::size_t>((*it)[0].first - searched.begin());
      if (!categories.empty() &&
          !ReadCategoryChannels(boxText.substr(stretchStart, headingStart - stretchStart), categories.back().channels))
        return categories;
      categories.push_back({(*it)[2].str(), {}});
      stretchStart = static_cast<std::size_t>((*it)[0].second - searched.begin());
    }
    if (!categories.empty()) ReadCategoryChannels(boxText.substr(stretchStart), categories.back().channels);
  } catch (const std::exception&) {
    // Boost.Regex gives up on pathological input ("complexity exceeded"):
    // what was read so far is kept.
  }
  return categories;
}

namespace {

void AddChannels(QQListBox& list, const std::vector<DirectoryChannel>& channels, std::int32_t groupHandle,
                 std::vector<std::int32_t>* items) {
  ItemInfo info;
  info.groupHandle = groupHandle;
  info.avatarPicture.assign(resources::DefaultAvatar().begin(), resources::DefaultAvatar().end());
  info.nameColour = 0;
  info.online = 1;
  for (const DirectoryChannel& channel : channels) {
    info.signature = InListText(list, channel.link);
    info.name = InListText(list, channel.name);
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
  if (listing.fetched) AddListingPage(list, listing.page, failure);
}

ListingPage FetchListingPage(const HttpOptions& options) {
  const HttpResult result = HttpFetch(ListingPageAddress(), options);
  ListingPage listing;
  listing.fetched = static_cast<bool>(result);
  if (listing.fetched)
    listing.page.assign(result.body.begin(), result.body.end());
  else
    listing.failure = "无法读取频道列表：" + FetchFailureInWords(result, options);
  return listing;
}

DirectoryListing ReadListingPage(std::string_view page) {
  DirectoryListing listing;
  const std::string box = BoxText(page);
  listing.hasBox = !box.empty();
  if (listing.hasBox) listing.categories = ReadCategories(box);
  return listing;
}

bool AddDirectoryListing(QQListBox& list, const DirectoryListing& listing, std::string& failure,
                         std::string_view label, std::vector<std::int32_t>* items) {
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
