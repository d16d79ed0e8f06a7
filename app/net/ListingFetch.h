// The directory site and its listing page, fetched.
#pragma once

#include <string>

#include "platform/net/Http.h"

// "http://" + the directory site's host + "/". The viewer may point it
// elsewhere at start (the demo directory, tests).
std::string DirectorySiteRoot();
void SetDirectorySiteRoot(std::string root);
// The listing page: the root followed by "index.asp?action=list".
std::string ListingPageAddress();

// The listing page, or what went wrong in the user's words (UTF-8).
// Blocks; safe on any thread.
struct ListingPage {
  bool fetched = false;
  std::string page;     // GBK, as the site sends it
  std::string failure;  // when not fetched
};
ListingPage FetchListingPage(const HttpOptions& options = {});
