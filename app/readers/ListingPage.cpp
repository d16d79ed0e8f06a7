#include "app/readers/ListingPage.h"

#include <boost/regex.hpp>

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

// Every match of these patterns ends with `closing`; a search that starts
// after the last one can only fail, after scanning to the end. Searching
// up to it keeps a hostile page from costing time quadratic in its size.
std::string_view UpToLast(std::string_view text, std::string_view closing) {
  const std::size_t last = text.rfind(closing);
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + closing.size());
}

}  // namespace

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

DirectoryListing ReadListingPage(std::string_view page) {
  DirectoryListing listing;
  const std::string box = BoxText(page);
  listing.hasBox = !box.empty();
  if (listing.hasBox) listing.categories = ReadCategories(box);
  return listing;
}
