#include "app/model/Verdicts.h"

std::string VerdictKey(std::string_view address, std::string_view userAgent, std::string_view referrer) {
  std::string key(address);
  if (userAgent.empty() && referrer.empty()) return key;
  // A line break never stands in an address the readers keep.
  ((((key += "\nuser-agent: ") += userAgent) += "\nreferrer: ") += referrer);
  return key;
}
