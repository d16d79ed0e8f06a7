/*
 * Keeps the directory site's root behind a mutex and fetches its listing page. Each fetch builds
 * its address from the root current at that moment, and a failure is worded for the viewer.
 */
#include "app/net/ListingFetch.h"

#include <mutex>

#include "app/net/FetchFailure.h"

namespace {

// Set on the window's thread, read by the loads' workers as well.
struct SiteRoot {
  std::mutex mutex;
  std::string root = "http://tv.vardo.example/";
};

// A function-local static, built on first use from whichever thread asks first.
SiteRoot& Root() {
  static SiteRoot root;
  return root;
}

}  // namespace

std::string DirectorySiteRoot() {
  std::lock_guard lock(Root().mutex);
  // Returned by value under the lock, so a later SetDirectorySiteRoot cannot change a caller's
  // copy.
  return Root().root;
}

void SetDirectorySiteRoot(std::string root) {
  std::lock_guard lock(Root().mutex);
  Root().root = std::move(root);
}

std::string ListingPageAddress() { return DirectorySiteRoot() + "index.asp?action=list"; }

ListingPage FetchListingPage(const HttpOptions& options) {
  const HttpResult result = HttpFetch(ListingPageAddress(), options);
  ListingPage listing;
  // Success is what HttpResult's bool conversion says; only then is the body kept, as bytes.
  listing.fetched = static_cast<bool>(result);
  if (listing.fetched)
    listing.page.assign(result.body.begin(), result.body.end());
  else
    listing.failure = "无法读取频道列表：" + FetchFailureInWords(result, options);
  return listing;
}

