/*
 * Builds an XMLTV guide as one string: each demo channel's element first, then each channel's
 * programmes back to back, from a half hour about two days before `now` until past seven days
 * after. Each channel's run comes from a generator seeded with its id, so for a given start the
 * titles and lengths are the same every time.
 */
#include "app/demo/DemoGuide.h"

#include <ctime>
#include <random>
#include <string_view>

#include "app/demo/DemoChannels.h"

namespace {

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kDay = 24 * 60 * kMinute;

// Handles each input character once, so an ampersand already in the text becomes "&amp;" and is
// never escaped twice.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// gmtime_r gives UTC, which is why the offset is fixed at +0000; 0 becomes "19700101000000 +0000".
std::string XmltvTime(std::int64_t seconds) {
  const std::time_t time = seconds;
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S +0000", &utc);
  return text;
}

std::string Text(const char* element, const char* lang, std::string_view text) {
  return std::string("    <") + element + " lang=\"" + lang + "\">" + Escaped(text) + "</" + element + ">\n";
}

}  // namespace

std::string DemoGuide(std::int64_t now) {
  std::string guide = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"znv demo\">\n";
  for (const DemoChannel& channel : DemoChannels())
    guide += "  <channel id=\"" + DemoGuideId(channel) + "\">\n  " +
             Text("display-name", channel.language, channel.name) + "  </channel>\n";
  // On the half hour before two days back, the same programmes each run.
  const std::int64_t from = (now - 2 * kDay) / (30 * kMinute) * (30 * kMinute);
  for (const DemoChannel& channel : DemoChannels()) {
    std::mt19937 pick(static_cast<std::uint32_t>(channel.id));
    for (std::int64_t start = from; start < now + 7 * kDay;) {
      const DemoProgramme& programme = channel.programmes[pick() % channel.programmes.size()];
      // The second draw picks 30, 45, 60, 75 or 90 minutes; only the start is checked, so the last
      // programme may end after now plus seven days.
      const std::int64_t stop = start + (30 + 15 * static_cast<std::int64_t>(pick() % 5)) * kMinute;
      guide += "  <programme start=\"" + XmltvTime(start) + "\" stop=\"" + XmltvTime(stop) + "\" channel=\"" +
               DemoGuideId(channel) + "\">\n" + Text("title", channel.language, programme.title) +
               Text("sub-title", channel.language, programme.subTitle) +
               Text("desc", channel.language, programme.description) +
               Text("category", channel.language, programme.category) + "  </programme>\n";
      start = stop;
    }
  }
  return guide + "</tv>\n";
}
