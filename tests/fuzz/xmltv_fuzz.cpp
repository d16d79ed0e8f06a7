// Programme guides as they come, plain or gzip: whatever the bytes, what
// is kept is on in the window, ends after it starts and is UTF-8, and the
// answers agree with one another; bytes handed over a few at a time read
// as the whole does; every entry handed on whole reads as a store keeps
// it. Times read back as they were written.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "app/readers/Guide.h"
#include "platform/text/Utf8.h"

namespace {

constexpr GuideTime kFrom = 1797163200;  // 2026-12-13T12:00:00Z

GuideRequest Request() {
  GuideRequest request;
  request.from = kFrom;
  request.Want("a", "", "CCTV-1");
  request.Want("cctv1.cn", "News", "");
  request.Want("", "", "b");
  return request;
}

void CheckProgramme(const GuideProgramme& p) {
  if (!IsValidUtf8(p.title) || p.title.empty() || p.stop.time <= p.start.time) __builtin_trap();
  if (p.stop.time <= kFrom || p.start.time >= kFrom + kGuideWindowSeconds) __builtin_trap();
}

void Check(const Guide& guide) {
  std::size_t seen = 0;
  for (Guide::Channel c = 0; c < guide.channelCount(); ++c) {
    // Walks the channel's programmes by their starts.
    std::optional<GuideProgramme> p = guide.ProgrammeAt(c, kFrom);
    if (p) CheckProgramme(*p);
    for (GuideTime t = kFrom - 1; (p = guide.ProgrammeAfter(c, t)); t = p->start.time) {
      CheckProgramme(*p);
      const std::optional<GuideProgramme> on = guide.ProgrammeAt(c, p->start.time);
      if (!on || on->start.time != p->start.time) __builtin_trap();
      if (++seen > guide.programmeCount()) __builtin_trap();
    }
  }
  const std::optional<GuideTime> next = guide.NextChange(kFrom);
  if (next && *next <= kFrom) __builtin_trap();
  if (guide.programmeCount() > 0 && !next) __builtin_trap();
}

// Every entry as a store takes it: texts UTF-8 and within their cap, a
// title, a stop after the start.
class CheckingSink final : public GuideSink {
 public:
  void Channel(std::string_view id, std::span<const std::string> names) override {
    Text(id, false);
    for (const std::string& name : names) Text(name, false);
    ++entries;
  }
  bool WantsChannel(std::string_view) override { return true; }
  bool WantsProgramme(std::string_view, ZonedTime start, std::optional<ZonedTime> stop) override {
    if (stop && stop->time <= start.time) __builtin_trap();
    return true;
  }
  bool Programme(const GuideProgrammeEntry& p) override {
    if (p.title.empty()) __builtin_trap();
    for (std::string_view text : {p.title, p.subTitle, p.description, p.episodeXmltvNs, p.episodeOnScreen, p.rating})
      Text(text, true);
    for (const std::string& category : p.categories) Text(category, true);
    ++entries;
    return true;
  }
  std::size_t entries = 0;

 private:
  static void Text(std::string_view text, bool capped) {
    if (!IsValidUtf8(text) || (capped && text.size() > kGuideMaxTextBytes)) __builtin_trap();
  }
};

void CheckTime(std::optional<ZonedTime> time) {
  if (time && ParseIsoTime(IsoTimeText(*time)) != time) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Guide whole = ReadGuideBytes(bytes, Request());
  Check(whole);
  std::string_view rest = bytes;
  const Guide dribbled = ReadGuide(
      [&rest](std::span<char> buffer) {
        const std::size_t n = std::min({buffer.size(), rest.size(), std::size_t{1} + rest.size() % 7});
        std::memcpy(buffer.data(), rest.data(), n);
        rest.remove_prefix(n);
        return static_cast<long>(n);
      },
      Request());
  if ((whole.end() == GuideEnd::kWhole) != (dribbled.end() == GuideEnd::kWhole)) __builtin_trap();
  if (whole.end() == GuideEnd::kWhole &&
      (whole.programmeCount() != dribbled.programmeCount() || whole.skippedEntries() != dribbled.skippedEntries()))
    __builtin_trap();
  CheckingSink all;
  const GuideReadEnd read = ReadGuideEntries(GuideBytesInput(bytes), all, "zh");
  if ((read.end == GuideEnd::kWhole) != (whole.end() == GuideEnd::kWhole)) __builtin_trap();
  const std::string_view line = bytes.substr(0, bytes.find('\n'));
  CheckTime(ParseXmltvTime(line));
  CheckTime(ParseIsoTime(line));
  return 0;
}
