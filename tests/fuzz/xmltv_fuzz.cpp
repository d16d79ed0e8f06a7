// Programme guides as they come, plain or gzip: whatever the bytes, what
// is kept is on in the window, ends after it starts and is UTF-8, and the
// answers agree with one another; bytes handed over a few at a time read
// as the whole does. Times read back as they were written.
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
  const std::string_view line = bytes.substr(0, bytes.find('\n'));
  CheckTime(ParseXmltvTime(line));
  CheckTime(ParseIsoTime(line));
  return 0;
}
