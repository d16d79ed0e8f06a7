// Programme guides: XMLTV times, a small guide read at a fixed time (what
// is kept of the 24 hours, offsets, matching, entries that do not read),
// how reads end, guides kept in the store, the guide from files and from a real local server, and
// `znv --now` through its function and through the program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/cli/CommandLineModes.h"
#include "app/model/Source.h"
#include "app/net/GuideFetch.h"
#include "app/net/PlaylistFetch.h"
#include "app/readers/Guide.h"
#include "app/store/GuideStore.h"
#include "app/store/StateFiles.h"
#include "platform/text/Gbk.h"
#include "tests/support/Gzip.h"
#include "tests/support/LocalServer.h"

namespace fs = std::filesystem;

namespace {

// The test's clock: the guide is read for the 24 hours from here.
const GuideTime kNow = ParseIsoTime("2026-12-13T20:30:00+08:00")->time;

GuideTime At(const char* iso) { return ParseIsoTime(iso).value().time; }

// Channels cctv1.cn (+0800, ending by the next start, one from beyond the
// window), news.us (-0500), utc.tv and gap.tv (no offset, no stops), two
// found by name, one nobody asks for, and unreadable entries.
constexpr char kGuide[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE tv SYSTEM "xmltv.dtd">
<tv generator-info-name="test">
  <channel id="cctv1.cn"><display-name lang="zh">CCTV-1 综合</display-name></channel>
  <channel id="news.us"><display-name>News US</display-name></channel>
  <channel id="utc.tv"><display-name>UTC TV</display-name></channel>
  <channel id="hunan.cn"><display-name>Hunan TV</display-name><display-name>湖南卫视</display-name></channel>
  <channel id="dragon.cn"><display-name>Dragon TV</display-name></channel>
  <channel id="other.cn"><display-name>Other</display-name></channel>
  <channel><display-name>No id</display-name></channel>
  <programme start="20261213180000 +0800" stop="20261213190000 +0800" channel="cctv1.cn"><title>Ended</title></programme>
  <programme start="20261213200000 +0800" stop="20261213210000 +0800" channel="cctv1.cn">
    <title lang="zh">新闻联播</title><title lang="en">News</title><desc>Today.</desc>
  </programme>
  <programme start="20261213210000 +0800" stop="20261213220000 +0800" channel="cctv1.cn"><title>天气预报</title></programme>
  <programme start="20261213220000 +0800" channel="cctv1.cn"><title>电影</title></programme>
  <programme start="20261213230000 +0800" channel="cctv1.cn"><title>晚间新闻</title></programme>
  <programme start="20261214210000 +0800" stop="20261214220000 +0800" channel="cctv1.cn"><title>Tomorrow</title></programme>
  <programme start="20261213070000 -0500" stop="20261213074500 -0500" channel="news.us"><title>Morning &amp; News</title></programme>
  <programme start="20261213120000" channel="utc.tv"><title><![CDATA[Noon <live>]]></title></programme>
  <programme start="20261213110000" channel="utc.tv"><title>Early</title></programme>
  <programme start="20261213113000" stop="20261213114500" channel="utc.tv"><title>Short</title></programme>
  <programme start="20261213130000" stop="20261213140000" channel="utc.tv"><title>Afternoon</title></programme>
  <programme start="20261213121000" channel="gap.tv"><title>Cut</title></programme>
  <programme start="20261213121500" stop="20261213122000" channel="gap.tv"><title>Brief</title></programme>
  <programme start="20261213130000" channel="gap.tv"><title>Later</title></programme>
  <programme start="20261213140000" stop="20261213150000" channel="gap.tv"><title>Last</title></programme>
  <programme start="20261213200000 +0800" stop="20261213230000 +0800" channel="hunan.cn"><title>
      快乐大本营
  </title></programme>
  <programme start="202612132000 +0800" stop="202612132200 +0800" channel="dragon.cn"><title>Dragon</title></programme>
  <programme start="20261213200000 +0800" stop="20261213230000 +0800" channel="other.cn"><title>Not asked for</title></programme>
  <programme start="yesterday" stop="20261213230000 +0800" channel="cctv1.cn"><title>Bad start</title></programme>
  <programme start="20261213203000 +0800" stop="20261213200000 +0800" channel="cctv1.cn"><title>Backwards</title></programme>
  <programme start="20261213203000 +0800" stop="20261213210000 +0800" channel="cctv1.cn"/>
  <programme start="20261213203000 +0800" stop="20261213210000 +0800"><title>No channel</title></programme>
</tv>
)";

// The channels of a playlist that asks for this guide.
GuideRequest Request() {
  // The window starts at the test clock. `Want` takes a tvg-id, a tvg-name and a name in the same
  // order as `FindChannel`. An id written in capitals still finds cctv1.cn, because the lookup
  // cases below show that ids match in any case.
  GuideRequest request;
  request.from = kNow;
  request.Want("CCTV1.CN", "", "CCTV-1");
  request.Want("news.us", "", "NEWS");
  request.Want("utc.tv", "", "");
  request.Want("gap.tv", "", "");
  // These channels have no id and are found by name: 湖南卫视 by the guide's second display-name, and
  // Dragon TV by its tvg-name while its own name matches nothing.
  request.Want("", "", "湖南卫视");
  request.Want("", "dragon tv", "东方卫视 HD");
  // This asks for an id the guide lacks. other.cn is never asked for, so it and its programme are
  // dropped.
  request.Want("missing.id", "", "Nowhere");
  return request;
}

// "title start stop", or "" for nothing.
std::string Shown(const std::optional<GuideProgramme>& programme) {
  // No programme prints as the empty string, so each case compares a single string.
  if (!programme) return "";
  // Start and stop print in the offset they were read in, as the expected +08:00 and -05:00 texts
  // show.
  return std::string(programme->title) + " " + IsoTimeText(programme->start) + " " + IsoTimeText(programme->stop);
}

// What cctv1.cn shows at the test's clock.
std::string OnNow(const Guide& guide) {
  // Looks cctv1.cn up by id alone, with no tvg-name or name.
  const std::optional<Guide::Channel> channel = guide.FindChannel("cctv1.cn", "", "");
  return channel ? Shown(guide.ProgrammeAt(*channel, kNow)) : "";
}

TEST(GuideTimes, xmltv_and_iso_times_read_with_their_offsets_and_garbage_does_not) {
  // An empty `utc` means the text must be refused. `utc` is the same instant at offset 0, and
  // `own` is the time in its own offset. Missing seconds and minutes are accepted (ten digits give
  // the hour), as are offsets with or without a space or colon, "+08" and UTC. Odd digit counts,
  // month 13, February 29 of a non-leap year, hour 24, minute 60, "+2500", trailing text and other
  // zone names are refused.
  const struct {
    const char* text;
    const char* utc;  // empty: not a time
    const char* own;
  } xmltv[] = {
      {"20261213203000 +0800", "2026-12-13T12:30:00+00:00", "2026-12-13T20:30:00+08:00"},
      {"20261213203000 -0500", "2026-12-14T01:30:00+00:00", "2026-12-13T20:30:00-05:00"},
      {"20261213203000+0530", "2026-12-13T15:00:00+00:00", "2026-12-13T20:30:00+05:30"},
      {"20261213203000 +08:00", "2026-12-13T12:30:00+00:00", "2026-12-13T20:30:00+08:00"},
      {"20261213203045", "2026-12-13T20:30:45+00:00", "2026-12-13T20:30:45+00:00"},
      {"202612132030 UTC", "2026-12-13T20:30:00+00:00", "2026-12-13T20:30:00+00:00"},
      {"2026121320", "2026-12-13T20:00:00+00:00", "2026-12-13T20:00:00+00:00"},
      {"20280229 +0100", "2028-02-28T23:00:00+00:00", "2028-02-29T00:00:00+01:00"},
      {"20261231233000 -0100", "2027-01-01T00:30:00+00:00", "2026-12-31T23:30:00-01:00"},
      {"", "", ""},
      {"yesterday", "", ""},
      {"2026121", "", ""},
      {"202612132", "", ""},
      {"20261313203000 +0800", "", ""},
      {"20270229120000", "", ""},
      {"20261213243000", "", ""},
      {"20261213206000", "", ""},
      {"20261213203000 +2500", "", ""},
      {"20261213203000 +08", "2026-12-13T12:30:00+00:00", "2026-12-13T20:30:00+08:00"},
      {"20261213203000 +0800x", "", ""},
      {"20261213203000 BST", "", ""},
      {"202612132030001 +0800", "", ""},
  };
  for (const auto& c : xmltv) {
    SCOPED_TRACE(c.text);
    const std::optional<ZonedTime> time = ParseXmltvTime(c.text);
    ASSERT_EQ(time.has_value(), *c.utc != '\0');
    if (!time) continue;
    // Prints the instant at offset 0. 20:30 at -05:00 is five hours later, 01:30 the next day, and
    // 23:30 at -01:00 on the year's last day crosses into the next year.
    EXPECT_EQ(IsoTimeText({time->time, 0}), c.utc);
    // Prints in the offset the text gave, so +0530 comes back as +05:30.
    EXPECT_EQ(IsoTimeText(*time), c.own);
  }
  // ISO texts must carry an offset (Z, ±hh:mm or ±hhmm). Seconds may be missing and fractions are
  // dropped: 07:30:15.250 at -05:00 is 12:30:15 UTC. A space may stand for T. A trailing space, an
  // empty fraction or an impossible date is refused.
  const struct {
    const char* text;
    const char* utc;
  } iso[] = {
      {"2026-12-13T20:30:00+08:00", "2026-12-13T12:30:00+00:00"},
      {"2026-12-13T12:30:00Z", "2026-12-13T12:30:00+00:00"},
      {"2026-12-13T20:30+08:00", "2026-12-13T12:30:00+00:00"},
      {"2026-12-13T07:30:15.250-05:00", "2026-12-13T12:30:15+00:00"},
      {"2026-12-13 20:30:00+0800", "2026-12-13T12:30:00+00:00"},
      {"2026-12-13T20:30:00", ""},
      {"2026-12-13", ""},
      {"tomorrow", ""},
      {"2026-02-30T00:00:00Z", ""},
      {"2026-12-13T20:30:00+08:00 ", ""},
      {"2026-12-13T20:30:00.+08:00", ""},
  };
  for (const auto& c : iso) {
    SCOPED_TRACE(c.text);
    const std::optional<ZonedTime> time = ParseIsoTime(c.text);
    ASSERT_EQ(time.has_value(), *c.utc != '\0');
    if (time) {
      EXPECT_EQ(IsoTimeText({time->time, 0}), c.utc);
    }
  }
}

TEST(GuideReading, keeps_the_wanted_channels_next_24_hours_in_their_own_offsets) {
  // The whole of kGuide is read for the seven channels that Request wants.
  const Guide guide = ReadGuideBytes(kGuide, Request());
  EXPECT_EQ(guide.end(), GuideEnd::kWhole);
  // No id; a bad start, a stop before the start, no title, no channel.
  EXPECT_EQ(guide.skippedEntries(), 5u);
  // Neither other.cn nor its programme; nothing before or after the window.
  EXPECT_EQ(guide.channelCount(), 6u);
  // Eleven are kept. Four are cctv1.cn's: Ended stops before 20:30 and Tomorrow starts after the
  // window. One is news.us's. Two are utc.tv's, Noon and Afternoon; Early is ended by Short at
  // 11:30 UTC and Short stops at 11:45, both before 12:30 UTC. Two are gap.tv's, Later and Last,
  // and there is one each of hunan.cn and dragon.cn.
  EXPECT_EQ(guide.programmeCount(), 11u);
  // A programme with no stop ends at the channel's next start, even one outside the window: 晚间新闻
  // (23:00) runs to Tomorrow's 21:00 though Tomorrow itself is not kept. gap.tv's Cut ends at
  // Brief's 12:15 UTC, so nothing is on at 12:30. dragon.cn's times have no seconds.
  const struct {
    const char* what;
    const char* tvgId;
    const char* tvgName;
    const char* name;
    GuideTime at;
    const char* shown;
  } cases[] = {
      {"on now, the first title", "CCTV1.CN", "", "", kNow,
       "新闻联播 2026-12-13T20:00:00+08:00 2026-12-13T21:00:00+08:00"},
      {"ended before the window", "cctv1.cn", "", "", At("2026-12-13T18:30:00+08:00"), ""},
      {"after now, from its start", "cctv1.cn", "", "", At("2026-12-13T21:00:00+08:00"),
       "天气预报 2026-12-13T21:00:00+08:00 2026-12-13T22:00:00+08:00"},
      {"no stop: ends where the next starts", "cctv1.cn", "", "", At("2026-12-13T22:59:59+08:00"),
       "电影 2026-12-13T22:00:00+08:00 2026-12-13T23:00:00+08:00"},
      {"no stop: ends where the first after the window starts", "cctv1.cn", "", "",
       At("2026-12-14T20:00:00+08:00"), "晚间新闻 2026-12-13T23:00:00+08:00 2026-12-14T21:00:00+08:00"},
      {"beyond the window", "cctv1.cn", "", "", At("2026-12-14T21:30:00+08:00"), ""},
      {"-0500, the entity read", "news.us", "", "", kNow,
       "Morning & News 2026-12-13T07:00:00-05:00 2026-12-13T07:45:00-05:00"},
      {"no offset; no stop, the last started before the window", "utc.tv", "", "", kNow,
       "Noon <live> 2026-12-13T12:00:00+00:00 2026-12-13T13:00:00+00:00"},
      {"ended before the window, after a start with no stop", "utc.tv", "", "", At("2026-12-13T11:40:00Z"), ""},
      {"no stop, ended before the window by a programme that ended too", "gap.tv", "", "", kNow, ""},
      {"no stop, ended by the next", "gap.tv", "", "", At("2026-12-13T13:59:59Z"),
       "Later 2026-12-13T13:00:00+00:00 2026-12-13T14:00:00+00:00"},
      {"by name, the title trimmed", "", "", "湖南卫视", kNow,
       "快乐大本营 2026-12-13T20:00:00+08:00 2026-12-13T23:00:00+08:00"},
      {"by tvg-name, in another case", "", "DRAGON TV", "东方卫视 HD", kNow,
       "Dragon 2026-12-13T20:00:00+08:00 2026-12-13T22:00:00+08:00"},
      {"an id the guide has not, then a name it has", "nowhere.cn", "", "news us", kNow,
       "Morning & News 2026-12-13T07:00:00-05:00 2026-12-13T07:45:00-05:00"},
      {"a channel nobody asked for", "other.cn", "", "Other", kNow, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An unknown id falls back to the names, so "nowhere.cn" with "news us" reaches news.us
    // through its display-name written in another case.
    const std::optional<Guide::Channel> channel = guide.FindChannel(c.tvgId, c.tvgName, c.name);
    EXPECT_EQ(channel ? Shown(guide.ProgrammeAt(*channel, c.at)) : "", c.shown);
  }
  // Now and next, and when the list must look again: news.us ends first.
  const Guide::Channel cctv1 = guide.FindChannel("cctv1.cn", "", "").value();
  // The programme after the one on at the time: 天气预报 follows 新闻联播.
  EXPECT_EQ(Shown(guide.ProgrammeAfter(cctv1, kNow)), "天气预报 2026-12-13T21:00:00+08:00 2026-12-13T22:00:00+08:00");
  // The earliest start or stop of any kept programme after the time is returned. news.us's
  // programme ends at 12:45 UTC, which is 20:45 at +08:00, before cctv1.cn's change at 21:00.
  EXPECT_EQ(guide.NextChange(kNow), At("2026-12-13T20:45:00+08:00"));
  // From exactly 20:45 the answer is 21:00, so a boundary equal to the time is not returned again.
  EXPECT_EQ(guide.NextChange(At("2026-12-13T20:45:00+08:00")), At("2026-12-13T21:00:00+08:00"));
  // 晚间新闻's end at 21:00 the next day is the last boundary, and from it there is none.
  EXPECT_EQ(guide.NextChange(At("2026-12-14T21:00:00+08:00")), std::nullopt);
}

std::string TwoGzipMembers(const std::string& text) {
  // Splits at the middle byte, which may fall inside a UTF-8 character, and compresses each half
  // on its own. The reader must inflate both members as one stream for the halves to join.
  const std::size_t half = text.size() / 2;
  return Gzipped(text.substr(0, half)) + Gzipped(text.substr(half));
}

// Where the guide breaks in the tests of broken guides: well after the
// programme on now on cctv1.cn, as the reader drops the last few hundred
// bytes before an error.
std::size_t BreakPoint() {
  // Searching back from other.cn's programme gives the offset of that programme's opening tag. The
  // text before it holds cctv1.cn's kept programmes, including the one on now.
  const std::string_view guide = kGuide;
  return guide.rfind("<programme", guide.find("channel=\"other.cn\"><title>"));
}

// Names match in any case of any script and whatever quality mark either
// side adds; a "+1" channel is another.
TEST(GuideReading, names_match_in_any_case_and_without_a_quality_mark) {
  // Display names in Latin, Cyrillic and Greek, one of them written in capitals with SS.
  const char* const kNames[] = {"CCTV-1", "ПЕРВЫЙ КАНАЛ", "BBC One", "Ω TV HD", "STRASSE"};
  std::string xml = "<tv>";
  for (int i = 0; i < 5; ++i)
    xml += "<channel id=\"c" + std::to_string(i) + "\"><display-name>" + kNames[i] + "</display-name></channel>";
  for (int i = 0; i < 5; ++i)
    xml += R"(<programme start="20261213200000 +0800" stop="20261213210000 +0800" channel="c)" + std::to_string(i) +
           R"("><title>P)" + std::to_string(i) + "</title></programme>";
  xml += "</tv>";
  // Case folding covers Cyrillic, Ω against ω and Straße against STRASSE. A trailing HD, FHD, 4K,
  // UHD or SD word is dropped and doubled spaces are ignored. "+1" keeps a channel apart, "HD"
  // alone names nothing, and "CCTV-1HD", with the mark joined on, matches nothing.
  const struct {
    const char* name;
    const char* shown;  // empty: no guide channel
  } cases[] = {
      {"cctv-1 hd", "P0"},   {"CCTV-1  FHD", "P0"}, {"Первый канал 4K", "P1"}, {"первый канал", "P1"},
      {"bbc one", "P2"},     {"BBC One +1", ""},     {"ω tv", "P3"},            {"Ω TV UHD", "P3"},
      {"Straße SD", "P4"},   {"HD", ""},            {"CCTV-1HD", ""},
  };
  GuideRequest request;
  request.from = kNow;
  // Each name is wanted, so the read keeps its channel's programmes to be looked up.
  for (const auto& c : cases) request.Want("", "", c.name);
  const Guide guide = ReadGuideBytes(xml, request);
  for (const auto& c : cases) {
    const std::optional<Guide::Channel> channel = guide.FindChannel("", "", c.name);
    const std::optional<GuideProgramme> on = channel ? guide.ProgrammeAt(*channel, kNow) : std::nullopt;
    EXPECT_EQ(on ? std::string(on->title) : std::string(), c.shown) << c.name;
  }
}

// A programme's titles in several languages: the one in the language
// asked for, else one of no language given, else the first.
TEST(GuideReading, a_title_comes_in_the_language_asked_for) {
  // Builds a guide of one channel "c" with one programme on at the test clock, holding the title
  // elements given.
  const auto titles = [](const std::string& elements) {
    return R"(<tv><channel id="c"><display-name>C</display-name></channel>)"
           R"(<programme start="20261213200000 +0800" stop="20261213210000 +0800" channel="c">)" +
           elements + "</programme></tv>";
  };
  // "zh" matches zh-CN and ZH_tw, ignoring case and - against _. When there is no title in the
  // asked language, a title with no lang is chosen, else the first one. Asking no language takes
  // the first. A title holding only a space in the asked language is passed over.
  const struct {
    std::string elements;
    const char* language;
    const char* shown;
  } cases[] = {
      {R"(<title lang="en">News</title><title lang="zh">新闻</title>)", "zh", "新闻"},
      {R"(<title lang="en">News</title><title lang="zh-CN">新闻</title>)", "zh", "新闻"},
      {R"(<title lang="en">News</title><title lang="ZH_tw">新聞</title>)", "zh", "新聞"},
      {R"(<title lang="zh">新闻</title><title lang="en">News</title>)", "en", "News"},
      {R"(<title lang="en">News</title><title>新闻</title><title lang="fr">Infos</title>)", "zh", "新闻"},
      {R"(<title lang="en">News</title><title lang="fr">Infos</title>)", "zh", "News"},
      {R"(<title lang="en">News</title><title lang="zh">新闻</title>)", "", "News"},
      {R"(<title lang="zh"> </title><title lang="en">News</title>)", "zh", "News"},
  };
  for (const auto& c : cases) {
    GuideRequest request;
    request.from = kNow;
    // The language goes in the request, so the title is chosen by the read itself.
    request.language = c.language;
    request.Want("c", "", "");
    const Guide guide = ReadGuideBytes(titles(c.elements), request);
    const std::optional<Guide::Channel> channel = guide.FindChannel("c", "", "");
    ASSERT_TRUE(channel) << c.elements;
    const std::optional<GuideProgramme> on = guide.ProgrammeAt(*channel, kNow);
    ASSERT_TRUE(on) << c.elements;
    EXPECT_EQ(on->title, c.shown) << c.elements << " in " << c.language;
  }
}

TEST(GuideReading, a_broken_document_keeps_what_came_before_and_other_bytes_are_no_guide) {
  const std::string guide = kGuide;
  const std::size_t breakPoint = BreakPoint();
  const std::string gzipped = Gzipped(guide);
  // Whole gzip, and gzip in two members, both read whole. A cut or a malformed tag after
  // BreakPoint breaks the read but keeps 新闻联播. A cut inside 新闻联播's own element leaves nothing on,
  // because a programme is kept only once its element ends. Invalid UTF-8 in its title breaks it
  // there. Text that is not a tv document is no guide, and damaged gzip fails as input.
  const struct {
    const char* what;
    std::string bytes;
    GuideEnd end;
    const char* onNow;
  } cases[] = {
      {"gzip", gzipped, GuideEnd::kWhole, "新闻联播 2026-12-13T20:00:00+08:00 2026-12-13T21:00:00+08:00"},
      {"gzip members one after another", TwoGzipMembers(guide), GuideEnd::kWhole,
       "新闻联播 2026-12-13T20:00:00+08:00 2026-12-13T21:00:00+08:00"},
      {"cut short", guide.substr(0, breakPoint + 20), GuideEnd::kBroken,
       "新闻联播 2026-12-13T20:00:00+08:00 2026-12-13T21:00:00+08:00"},
      {"not XML from a point", guide.substr(0, breakPoint) + "<programme <<" + guide.substr(breakPoint),
       GuideEnd::kBroken, "新闻联播 2026-12-13T20:00:00+08:00 2026-12-13T21:00:00+08:00"},
      {"a programme cut short is not kept",
       guide.substr(0, guide.find("<title lang=\"en\">")), GuideEnd::kBroken, ""},
      {"declared GBK", Utf8ToGbk(std::string(guide).replace(guide.find("UTF-8"), 5, "GBK")), GuideEnd::kWhole,
       "新闻联播 2026-12-13T20:00:00+08:00 2026-12-13T21:00:00+08:00"},
      {"declared UTF-8 but not", std::string(guide).replace(guide.find("新闻联播"), 3, "\xFF\xFE\xFD"),
       GuideEnd::kBroken, ""},
      {"an error page", "<html><body><h1>Not Found</h1></body></html>", GuideEnd::kNotGuide, ""},
      {"empty", "", GuideEnd::kNotGuide, ""},
      {"not XML", "{\"channels\": []}", GuideEnd::kNotGuide, ""},
      {"corrupt gzip", gzipped.substr(0, 10) + std::string(200, 'x'), GuideEnd::kInputFailed, ""},
      {"gzip cut short", gzipped.substr(0, gzipped.size() - 8), GuideEnd::kInputFailed, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case reads with the same request, the seven wanted channels.
    const Guide read = ReadGuideBytes(c.bytes, Request());
    EXPECT_EQ(read.end(), c.end);
    if (c.end == GuideEnd::kBroken) {
      // An error line is checked only for broken XML reads.
      EXPECT_GT(read.errorLine(), 0);
    }
    // A null `onNow` skips the check, as for gzip cut short by its eight-byte trailer.
    if (c.onNow) {
      EXPECT_EQ(OnNow(read), c.onNow);
    }
  }
}

// A small gzip file of gigabytes: one compressed member of `copies`
// programmes, repeated. Each copy inflates to the same programmes again.
std::string GzipBomb(const char* channel, int perMember, int members) {
  std::string programmes;
  for (int i = 0; i < perMember; ++i)
    programmes += std::string("<programme start=\"20261213200000 +0800\" stop=\"20261213210000 +0800\" channel=\"") +
                  channel + "\"><title>" + std::string(200, 'x') + "</title></programme>\n";
  // Compressed once and appended `members` times, so the bytes on the wire grow by one compressed
  // member per copy while the inflated size grows by all its programmes.
  const std::string member = Gzipped(programmes);
  // A first member holds kGuide's text up to its first programme, so the channels are declared
  // before the repeats.
  std::string bomb = Gzipped(std::string(kGuide).substr(0, std::string(kGuide).find("<programme")));
  for (int i = 0; i < members; ++i) bomb += member;
  return bomb;
}

// A guide's inflated bytes and a channel's programmes are capped: the read
// stops at the first cap reached with what it has, in little memory,
// whatever the compressed size let through.
TEST(GuideReading, a_gzip_bomb_stops_at_a_cap_with_what_it_has) {
  const struct {
    const char* what;
    const char* channel;
    std::uint64_t maxBytes;
  } cases[] = {
      {"programmes of a wanted channel", "cctv1.cn", kGuideMaxBytes},
      {"programmes nobody asks for", "other.cn", 64 << 20},
  };
  // For cctv1.cn, which is wanted, the usual byte cap or the per-channel programme cap stops the
  // read. For other.cn nothing is kept, so only the 64 MiB byte cap ends the read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bomb = GzipBomb(c.channel, 4000, 200);  // 1 MiB on the wire, 200 MiB inflated
    GuideRequest request = Request();
    request.maxBytes = c.maxBytes;
    const Guide guide = ReadGuideBytes(bomb, request);
    // Both cases end as too large rather than whole, having read no more than the cap.
    EXPECT_EQ(guide.end(), GuideEnd::kTooLarge);
    EXPECT_LE(guide.bytesRead(), c.maxBytes);
    EXPECT_LE(guide.programmeCount(), kGuideMaxProgrammesPerChannel);
    // The guide keeps under 2 MiB whatever was inflated.
    EXPECT_LT(guide.keptBytes(), 2u << 20);
  }
  // A title of a megabyte is cut to a kilobyte, at a character's start.
  std::string guide = kGuide;
  std::string huge;
  // Each 新 is three bytes in UTF-8, so the title is 1,200,000 bytes.
  for (int i = 0; i < 400000; ++i) huge += "新";
  guide.replace(guide.find("新闻联播"), std::string("新闻联播").size(), huge);
  const Guide read = ReadGuideBytes(guide, Request());
  const auto on = read.ProgrammeAt(*read.FindChannel("cctv1.cn", "", ""), kNow);
  ASSERT_TRUE(on);
  // Dividing the cap by three and multiplying back rounds down to whole characters. A cap of 1024,
  // for instance, would keep 1023 bytes, which is 341 characters.
  EXPECT_EQ(on->title, huge.substr(0, kGuideMaxTextBytes / 3 * 3));
}


// ---- guides kept in the store ----

constexpr char kAddress[] = "http://127.0.0.1/guide.xml";

// Imports `xml` as the guide at kAddress, read at `now`, keeping a week
// back; the read's end, the import committed when it read whole.
GuideEnd Import(GuideStore& store, std::string_view xml, GuideTime now, std::string_view etag = "\"1\"") {
  // When the store gives no import, this reports that the input failed, with nothing read.
  const std::unique_ptr<GuideStore::Import> import = store.BeginImport(kAddress, now, kDefaultCatchupDays);
  if (!import) return GuideEnd::kInputFailed;
  // Entries go straight into the import, with titles and details chosen for "zh".
  const GuideReadEnd end = ReadGuideEntries(GuideBytesInput(xml), *import, "zh");
  // Only a whole read is committed, with the fetch time, the given ETag and a fixed Last-Modified.
  // Otherwise the import is destroyed uncommitted when the unique_ptr leaves scope.
  if (end.end == GuideEnd::kWhole) {
    EXPECT_TRUE(import->Commit({now, std::string(etag), "Sun, 13 Dec 2026 12:00:00 GMT"}));
  }
  return end.end;
}

// What a channel list shows of every requested channel every quarter of
// an hour through the window, now and next.
std::string EverythingShown(const Guide& guide) {
  std::string shown;
  const GuideRequest request = Request();
  // Every id of the request is tried with every name, so misses by id that then match by name are
  // covered. Each channel found is sampled every 900 seconds, from an hour before the window to an
  // hour past its end, for the programme on and the one after.
  for (const std::string& id : request.ids)
    for (const std::string& name : request.names)
      if (const std::optional<Guide::Channel> channel = guide.FindChannel(id, "", name))
        for (GuideTime t = kNow - 3600; t < kNow + kGuideWindowSeconds + 3600; t += 900)
          shown += Shown(guide.ProgrammeAt(*channel, t)) + "|" + Shown(guide.ProgrammeAfter(*channel, t)) + "\n";
  return shown;
}

class GuideStoring : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent test processes apart. Removing the folder first clears one
    // left by a run that died.
    folder = fs::temp_directory_path() / ("znv-guide-store-" + std::to_string(getpid()));
    fs::remove_all(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path File() const { return folder / "guides.db"; }
  fs::path folder;
};

// The lines shown from a guide kept are the lines shown from the guide
// read: the same programmes, offsets, ends of programmes with no stop and
// language; and they outlast the store's closing.
TEST_F(GuideStoring, a_kept_guide_shows_what_the_guide_read_shows_after_a_restart) {
  {
    // The first store is closed when this block ends, so the store below reopens the file as after
    // a restart.
    GuideStore store(File());
    ASSERT_EQ(store.failure(), "");
    // An address never imported has no window.
    EXPECT_EQ(store.Window(kAddress, Request()), std::nullopt);
    EXPECT_EQ(Import(store, kGuide, kNow), GuideEnd::kWhole);
  }
  GuideStore store(File());
  GuideRequest request = Request();
  // Import reads with "zh", so the guide read for comparison asks for the same language.
  request.language = "zh";
  const std::optional<Guide> kept = store.Window(kAddress, request);
  ASSERT_TRUE(kept);
  const std::string read = EverythingShown(ReadGuideBytes(kGuide, request));
  // Guards against both sides being empty, which would compare equal.
  EXPECT_NE(read.find("新闻联播"), std::string::npos);
  EXPECT_EQ(EverythingShown(*kept), read);
  // The fetch record holds what Import committed: the time, the ETag with its quotes and the
  // Last-Modified text.
  const std::optional<GuideStore::Fetched> fetched = store.LastFetch(kAddress);
  ASSERT_TRUE(fetched);
  EXPECT_EQ(fetched->at, kNow);
  EXPECT_EQ(fetched->etag, "\"1\"");
  EXPECT_EQ(fetched->lastModified, "Sun, 13 Dec 2026 12:00:00 GMT");
}

// All a programme says is kept, in the language asked for; programmes
// that ended more than the catch-up days ago are not.
TEST_F(GuideStoring, keeps_a_programmes_details_and_the_catch_up_days) {
  // Too old ended almost eight days before the clock and is dropped at import, while Six days ago
  // is within the week kept. The third programme names channel "C" in capitals yet is read back
  // under "c".
  const std::string xml = R"(<tv><channel id="c"><display-name>C</display-name></channel>
    <programme start="20261205120000 +0000" stop="20261205130000 +0000" channel="c"><title>Too old</title></programme>
    <programme start="20261207120000 +0000" stop="20261207130000 +0000" channel="c"><title>Six days ago</title></programme>
    <programme start="20261213120000 +0800" stop="20261213124500 +0800" channel="C">
      <title lang="en">Title</title><title lang="zh">标题</title>
      <sub-title lang="en">Part</sub-title><sub-title lang="zh-CN">上集</sub-title>
      <desc>Plain.</desc><desc lang="zh">说明。</desc>
      <category lang="en">News</category><category lang="zh">新闻</category><category lang="zh">时事</category>
      <category lang="zh">新闻</category>
      <episode-num system="xmltv_ns">1.4.0/1</episode-num><episode-num system="onscreen">S02E05</episode-num>
      <episode-num system="dd_progid">EP01</episode-num>
      <icon src=" http://127.0.0.1/p.png "/>
      <rating system="VCHIP"><value>TV-PG</value></rating><rating><value>12</value></rating>
      <new/><previously-shown start="20261201"/>
    </programme></tv>)";
  GuideStore store(File());
  EXPECT_EQ(Import(store, xml, kNow), GuideEnd::kWhole);
  // A span from thirty days back to a day ahead takes in every kept programme.
  const std::vector<GuideStore::ProgrammeDetails> kept =
      store.Programmes(kAddress, "c", kNow - 30 * 24 * 3600, kNow + 24 * 3600);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].title, "Six days ago");
  // A programme with no category has an empty list.
  EXPECT_TRUE(kept[0].categories.empty());
  const GuideStore::ProgrammeDetails& p = kept[1];
  EXPECT_EQ(p.title, "标题");
  EXPECT_EQ(p.subTitle, "上集");
  EXPECT_EQ(p.description, "说明。");
  // Only categories in the asked language are kept, each once and in order: the repeated 新闻
  // appears once and the English one not at all.
  EXPECT_EQ(p.categories, (std::vector<std::string>{"新闻", "时事"}));
  EXPECT_EQ(p.episodeXmltvNs, "1.4.0/1");
  EXPECT_EQ(p.episodeOnScreen, "S02E05");
  // The icon address comes back without the spaces around it.
  EXPECT_EQ(p.icon, "http://127.0.0.1/p.png");
  // Of two ratings, the first one's value is kept.
  EXPECT_EQ(p.rating, "TV-PG");
  EXPECT_TRUE(p.isNew);
  EXPECT_TRUE(p.previouslyShown);
  // Times come back in the offset the guide gave.
  EXPECT_EQ(IsoTimeText(p.start), "2026-12-13T12:00:00+08:00");
  EXPECT_EQ(IsoTimeText(p.stop), "2026-12-13T12:45:00+08:00");
  // Days on, with no import meanwhile, what ended before catch-up goes.
  EXPECT_TRUE(store.DropEndedBefore(kNow - 3 * 24 * 3600));
  const std::vector<GuideStore::ProgrammeDetails> left =
      store.Programmes(kAddress, "c", kNow - 30 * 24 * 3600, kNow + 24 * 3600);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].title, "标题");
}

// A read that breaks off, or an import dropped unfinished, leaves the
// guide kept before, for readers meanwhile and afterwards; a guide the
// server says is unchanged counts as fetched anew.
TEST_F(GuideStoring, an_unfinished_import_leaves_the_last_good_guide) {
  GuideStore store(File());
  EXPECT_EQ(Import(store, kGuide, kNow), GuideEnd::kWhole);
  // The lines shown from the first committed guide, compared with after each later step.
  const std::string before = EverythingShown(store.Window(kAddress, Request()).value());

  std::string changed = kGuide;
  // `changed` differs in one title, so a later window shows whether it was committed.
  changed.replace(changed.find("天气预报"), std::string("天气预报").size(), "Changed");
  {
    // This import is begun and filled but never committed; it is destroyed at the end of this
    // block.
    std::unique_ptr<GuideStore::Import> import = store.BeginImport(kAddress, kNow, kDefaultCatchupDays);
    ASSERT_TRUE(import);
    ReadGuideEntries(GuideBytesInput(changed), *import, "");
    // The import holds the entries read, though no reader sees them yet.
    EXPECT_GT(import->programmes(), 10u);
    // Readers see the guide committed while another is being imported.
    EXPECT_EQ(EverythingShown(store.Window(kAddress, Request()).value()), before);
  }
  // A read of the changed guide that breaks at BreakPoint is not committed by Import, so the old
  // guide stays.
  EXPECT_EQ(Import(store, std::string_view(changed).substr(0, BreakPoint()), kNow), GuideEnd::kBroken);
  EXPECT_EQ(EverythingShown(store.Window(kAddress, Request()).value()), before);
  // The broken read does not move the last fetch time.
  EXPECT_EQ(store.LastFetch(kAddress)->at, kNow);

  // Records an unchanged answer: the fetch time moves an hour on with no import. An address with
  // no guide kept is refused.
  EXPECT_TRUE(store.NoteUnchanged(kAddress, kNow + 3600));
  EXPECT_EQ(store.LastFetch(kAddress)->at, kNow + 3600);
  EXPECT_FALSE(store.NoteUnchanged("http://127.0.0.1/never.xml", kNow));

  // A whole read with a new ETag replaces both the guide and the fetch record.
  EXPECT_EQ(Import(store, changed, kNow, "\"2\""), GuideEnd::kWhole);
  EXPECT_NE(EverythingShown(store.Window(kAddress, Request()).value()).find("Changed"), std::string::npos);
  EXPECT_EQ(store.LastFetch(kAddress)->etag, "\"2\"");
}

class GuideFetching : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("znv-guide-" + std::to_string(getpid()));
    fs::remove_all(folder);
    // Created here, since the tests write files into the folder.
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  // Writes the bytes as a file in the folder and returns its path, to be fetched like an address.
  std::string File(const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return (folder / name).string();
  }

  // Fetches for the seven channels of Request, with a cancel flag that never turns true.
  FetchedGuide Fetch(const std::string& address, const HttpOptions& options = GuideFetchOptions({})) {
    return FetchGuide(address, options, Request(), never);
  }

  fs::path folder;
  const std::atomic<bool> never{false};
};

// Many programmes of channels nobody asks for before the wanted ones: more
// than the ring between the fetch and the reader holds, many times over.
std::string LongGuide() {
  // The filler goes before the first programme, so every wanted entry comes after it, and a reader
  // that stopped early would find nothing on.
  std::string text = kGuide;
  std::string filler;
  for (int i = 0; i < 40000; ++i)
    filler += "<programme start=\"20261213200000 +0800\" stop=\"20261213210000 +0800\" channel=\"other.cn\">"
              "<title>Filler " + std::to_string(i) + "</title></programme>\n";
  return text.insert(text.find("<programme"), filler);
}

TEST_F(GuideFetching, guides_come_from_files_and_from_a_server_plain_or_compressed) {
  LocalServer server(4);
  const std::string longGuide = LongGuide();
  // The test depends on the text passing 4 MiB.
  ASSERT_GT(longGuide.size(), 4u << 20);
  LocalServer& s = server;
  s.Get("/guide.xml", [](const httplib::Request&, httplib::Response& r) { r.set_content(kGuide, "text/xml"); });
  s.Get("/guide.xml.gz", [](const httplib::Request&, httplib::Response& r) {
    r.set_content(Gzipped(kGuide), "application/gzip");
  });
  s.Get("/encoded.xml", [](const httplib::Request& q, httplib::Response& r) {
    // Answers 406 unless the request accepts gzip, so this address works only when the fetch sends
    // an Accept-Encoding naming gzip.
    if (q.get_header_value("Accept-Encoding").find("gzip") == std::string::npos) return void(r.status = 406);
    r.set_header("Content-Encoding", "gzip");
    r.set_content(Gzipped(kGuide), "text/xml");
  });
  s.Get("/long.xml", [&](const httplib::Request&, httplib::Response& r) {
    // The provider gets the offset already sent and writes at most 100,000 bytes from there,
    // calling done at the end, so the body arrives in many chunks.
    r.set_chunked_content_provider("text/xml", [&](std::size_t offset, httplib::DataSink& sink) {
      if (offset >= longGuide.size()) {
        sink.done();
        return true;
      }
      return sink.write(longGuide.data() + offset, std::min<std::size_t>(100000, longGuide.size() - offset));
    });
  });
  const std::string onNow = "新闻联播 2026-12-13T20:00:00+08:00 2026-12-13T21:00:00+08:00";
  // Each address is a file path or a URL, and the same guide must come from all of them.
  for (const std::string& address :
       {File("guide.xml", kGuide), File("guide.xml.gz", Gzipped(kGuide)), File("long.xml", LongGuide()),
        server.Url("/guide.xml"), server.Url("/guide.xml.gz"), server.Url("/encoded.xml"), server.Url("/long.xml")}) {
    SCOPED_TRACE(address);
    const FetchedGuide fetched = Fetch(address);
    EXPECT_EQ(fetched.failure, "");
    EXPECT_EQ(OnNow(fetched.guide), onNow);
    // The other.cn filler adds nothing, so the count is kGuide's eleven.
    EXPECT_EQ(fetched.guide.programmeCount(), 11u);
  }
}

TEST_F(GuideFetching, a_guide_that_cannot_be_read_whole_says_why_and_keeps_what_came) {
  LocalServer server(4);
  // The guide up to other.cn's programme. The broken guides, both served and filed, append
  // "<programme <<" after it.
  const std::string firstPart = std::string(kGuide).substr(0, BreakPoint());
  // The error is on the line after firstPart's last newline, so its number is the newline count
  // plus one.
  const std::string brokenAt =
      "节目单第 " + std::to_string(std::count(firstPart.begin(), firstPart.end(), '\n') + 1) + " 行有错";
  std::atomic<bool> stop{false}, stalling{false};
  LocalServer& s = server;
  s.Get("/page.html", [](const httplib::Request&, httplib::Response& r) {
    r.set_content("<!DOCTYPE html><html><body>Sign in</body></html>", "text/html");
  });
  s.Get("/broken.xml", [&](const httplib::Request&, httplib::Response& r) {
    r.set_content(firstPart + "<programme <<", "text/xml");
  });
  s.Get("/cut.xml", [&](const httplib::Request&, httplib::Response& r) {
    // Part of the guide, then the connection ends. (A type the server
    // would compress is held back in its compressor until the end.)
    r.set_chunked_content_provider("application/octet-stream", [&](std::size_t offset, httplib::DataSink& sink) {
      // The first call writes firstPart and succeeds. The next call, at a later offset, returns
      // false, which ends the response before the guide does.
      return offset == 0 && sink.write(firstPart.data(), firstPart.size());
    });
  });
  s.Get("/stall.xml", [&](const httplib::Request&, httplib::Response& r) {
    // Headers, then nothing.
    r.set_chunked_content_provider("text/xml", [&](std::size_t, httplib::DataSink&) {
      // Tells the canceller below that headers are out and the server has gone silent.
      stalling = true;
      // Holds for at most 100 × 50 ms, five seconds, or until `stop` is set, then fails the
      // response.
      for (int i = 0; i < 100 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return false;
    });
  });
  HttpOptions quick = GuideFetchOptions({});
  // One second of silence ends the fetch, well before the provider gives up after five.
  quick.stallTimeoutMs = 1000;
  const std::string onNow = "新闻联播 2026-12-13T20:00:00+08:00 2026-12-13T21:00:00+08:00";
  // A file and a URL with the same fault give the same message. Broken and cut guides keep 新闻联播,
  // read before the fault.
  const struct {
    std::string address;
    const char* failure;
    const char* onNow;
  } cases[] = {
      {(folder / "missing.xml").string(), "无法打开文件", ""},
      {File("page.html", "<html><body>Sign in</body></html>"), "不是 XMLTV 节目单", ""},
      {File("broken.xml", firstPart + "<programme <<"), brokenAt.c_str(), onNow.c_str()},
      {File("broken.xml.gz", Gzipped(kGuide).substr(0, 40)), "压缩数据损坏", ""},
      {server.Url("/missing.xml"), "HTTP 404", ""},
      {server.Url("/page.html"), "不是 XMLTV 节目单", ""},
      {server.Url("/broken.xml"), brokenAt.c_str(), onNow.c_str()},
      {server.Url("/cut.xml"), "网络错误", onNow.c_str()},
      {server.Url("/stall.xml"), "服务器没有应答", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const FetchedGuide fetched = Fetch(c.address, quick);
    EXPECT_EQ(fetched.failure, c.failure);
    EXPECT_EQ(OnNow(fetched.guide), c.onNow);
  }

  // Cancelled while the server is silent.
  stalling = false;
  std::atomic<bool> cancelled{false};
  // `stalling` was reset just above so this waits for this request's provider rather than the
  // earlier one. The flag is set only once the server is silent, so cancelling happens during a
  // stall and not before the request.
  std::thread canceller([&] {
    while (!stalling) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    cancelled = true;
  });
  // Uses the default options rather than `quick`, so the one-second stall limit plays no part and
  // the cancel flag ends the fetch.
  const FetchedGuide fetched = FetchGuide(server.Url("/stall.xml"), GuideFetchOptions({}), Request(), cancelled);
  canceller.join();
  // Releases the provider thread still sleeping in the server.
  stop = true;
  EXPECT_EQ(fetched.failure, "已取消");
}

// ---- znv --now and --programmes ----

class NowCommand : public GuideFetching {
 protected:
  // The status ListProgrammes returned and what it wrote to its two streams.
  struct Listed {
    int status;
    std::string out, errors;
  };
  Listed Now(const std::vector<std::string>& playlists, const std::vector<std::string>& guides = {},
             GuideTime at = kNow) {
    std::ostringstream out, errors;
    // The time is passed in, so the output does not depend on the clock.
    const int status = ListProgrammes(playlists, guides, at, PlaylistFetchOptions({}), out, errors);
    return {status, out.str(), errors.str()};
  }
};

// Channels in two groups, one of them in both, one matched by name with a
// TAB in it, one the guide does not have.
constexpr char kPlaylistChannels[] =
    "#EXTINF:-1 tvg-id=\"cctv1.cn\" group-title=\"央视;新闻\",CCTV-1\nhttp://h/cctv1\n"
    "#EXTINF:-1 group-title=\"新闻\",News\tUS\nhttp://h/news\n"
    "#EXTINF:-1 tvg-id=\"nowhere.cn\" group-title=\"新闻\",Nowhere\nhttp://h/nowhere\n"
    "#EXTINF:-1 tvg-name=\"湖南卫视\" group-title=\"卫视\",湖南卫视 HD\nhttp://h/hunan\n";

TEST_F(NowCommand, prints_each_channel_with_a_programme_on_in_list_order) {
  // The guide names news.us "News US". Replacing those seven bytes with "News\tUS" lets the
  // playlist's name, which holds a TAB, match it.
  const std::string guideXml = kGuide;
  // "News\tUS" is how this guide's news.us is named.
  const std::string guide = File("guide.xml.gz", Gzipped(std::string(guideXml).replace(
                                                     guideXml.find("News US"), 7, "News\tUS")));
  // The playlist names its guide relative to itself, so "guide.xml.gz" is found beside it in the
  // folder.
  const std::string playlist =
      File("tv.m3u", std::string("#EXTM3U x-tvg-url=\"guide.xml.gz\"\n") + kPlaylistChannels);
  // Each line is the stream address, channel name, title, start and stop, separated by TABs.
  const std::string cctv1 = "http://h/cctv1\tCCTV-1\t新闻联播\t2026-12-13T20:00:00+08:00\t2026-12-13T21:00:00+08:00\n";
  // The TAB in the channel name is written as a backslash and t, so it cannot split a field.
  const std::string news = "http://h/news\tNews\\tUS\tMorning & News\t2026-12-13T07:00:00-05:00\t2026-12-13T07:45:00-05:00\n";
  const std::string hunan = "http://h/hunan\t湖南卫视 HD\t快乐大本营\t2026-12-13T20:00:00+08:00\t2026-12-13T23:00:00+08:00\n";
  // Nowhere gets no line, since neither its id nor its name is in the guide.
  const Listed now = Now({playlist});
  EXPECT_EQ(now.status, 0);
  EXPECT_EQ(now.errors, "");
  // CCTV-1 stands in two groups and is one channel: one line.
  EXPECT_EQ(now.out, cctv1 + news + hunan);
  // At another time: news.us has ended.
  EXPECT_EQ(Now({playlist}, {}, At("2026-12-13T21:30:00+08:00")).out,
            "http://h/cctv1\tCCTV-1\t天气预报\t2026-12-13T21:00:00+08:00\t2026-12-13T22:00:00+08:00\n" + hunan);

  // A playlist that names no guide is named, and given guides stand in for
  // a playlist's own; one that cannot be read makes the status 1.
  const std::string bare = File("bare.m3u", std::string("#EXTM3U\n") + kPlaylistChannels);
  // A playlist that names no guide is reported on the error stream, yet the status stays 0.
  const Listed none = Now({bare});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.errors, "znv: " + bare + ": 播放列表没有节目单\n");
  const std::string missing = (folder / "missing.xml").string();
  // The given guides replace each playlist's own, so both playlists, bare included, print all
  // three lines. The missing guide is reported and makes the status 1.
  const Listed given = Now({bare, playlist}, {missing, guide});
  EXPECT_EQ(given.status, 1);
  EXPECT_EQ(given.errors, "znv: " + missing + ": 无法打开文件\n");
  EXPECT_EQ(given.out, (cctv1 + news + hunan) + (cctv1 + news + hunan));
}

TEST_F(NowCommand, a_served_playlist_names_its_guide_relative_to_itself) {
  LocalServer server(4);
  // The two guide addresses are comma-separated. "../epg/guide.xml.gz" resolves against the
  // playlist's URL to /epg/guide.xml.gz, and "/epg/missing.xml" against its host, which answers
  // 404.
  server.Get("/lists/tv.m3u", [](const httplib::Request&, httplib::Response& r) {
    r.set_content(std::string("#EXTM3U url-tvg=\"../epg/guide.xml.gz, /epg/missing.xml\"\n") + kPlaylistChannels,
                  "audio/x-mpegurl");
  });
  server.Get("/epg/guide.xml.gz", [](const httplib::Request&, httplib::Response& r) {
    r.set_content(Gzipped(kGuide), "application/octet-stream");
  });
  const Listed now = Now({server.Url("/lists/tv.m3u")});
  // The missing guide makes the status 1, though the other guide is read.
  EXPECT_EQ(now.status, 1);
  EXPECT_EQ(now.errors, "znv: " + server.Url("/epg/missing.xml") + ": HTTP 404\n");
  const std::string cctv1 = "http://h/cctv1\tCCTV-1\t新闻联播\t2026-12-13T20:00:00+08:00\t2026-12-13T21:00:00+08:00\n";
  // News is absent because this guide names it "News US", not the playlist's "News\tUS".
  EXPECT_EQ(now.out, cctv1 + "http://h/hunan\t湖南卫视 HD\t快乐大本营\t2026-12-13T20:00:00+08:00\t2026-12-13T23:00:00+08:00\n");
}

// A channel with a tvg-shift shows its guide's programmes that much later.
TEST_F(NowCommand, a_shifted_channel_shows_its_programmes_later) {
  const std::string guide = File("guide.xml", kGuide);
  // tvg-shift="1" delays the channel by one hour.
  const std::string playlist =
      File("tv.m3u", "#EXTM3U url-tvg=\"guide.xml\"\n#EXTINF:-1 tvg-id=\"cctv1.cn\" tvg-shift=\"1\",CCTV-1 +1\n"
                     "http://h/cctv1-1\n");
  // At 21:30 the guide has 天气预报 (21:00-22:00) on: an hour later it is
  // still 新闻联播 (20:00-21:00), shown 21:00-22:00.
  EXPECT_EQ(Now({playlist}, {}, At("2026-12-13T21:30:00+08:00")).out,
            "http://h/cctv1-1\tCCTV-1 +1\t新闻联播\t2026-12-13T21:00:00+08:00\t2026-12-13T22:00:00+08:00\n");
  // The guide settings' offsets add to it: every channel's, and the
  // source's own, here taking it back.
  const auto withOffsets = [&](GuideOffsets offsets) {
    std::ostringstream out, errors;
    ListProgrammes({playlist}, {}, At("2026-12-13T21:30:00+08:00"), PlaylistFetchOptions({}), out, errors, offsets);
    return out.str();
  };
  // Adding 60 to the hour's shift looks at 19:30 in the guide, between Ended's stop at 19:00 and
  // 新闻联播's 20:00, so nothing is on. These totals show the offsets are in minutes.
  EXPECT_EQ(withOffsets({60, {}}), "");
  // The source's -120 with the 60 and the hour gives no shift, so 天气预报 shows at its own times.
  EXPECT_EQ(withOffsets({60, {{playlist, -120}}}),
            "http://h/cctv1-1\tCCTV-1 +1\t天气预报\t2026-12-13T21:00:00+08:00\t2026-12-13T22:00:00+08:00\n");
}

// Every programme over a time, channel by channel, with the address that
// watches it again: a shifted channel's own times, its catch-up at them.
TEST_F(NowCommand, programmes_print_each_programme_with_its_catch_up) {
  const std::string guide = File("guide.xml", kGuide);
  // catchup="shift" in the header applies to channels that do not set their own. CCTV-1 +1 sets an
  // empty catchup and gets no address.
  const std::string playlist = File(
      "tv.m3u", "#EXTM3U url-tvg=\"guide.xml\" catchup=\"shift\"\n"
                "#EXTINF:-1 tvg-id=\"cctv1.cn\",CCTV-1\nhttp://h/cctv1\n"
                "#EXTINF:-1 tvg-id=\"cctv1.cn\" tvg-shift=\"1\" catchup=\"\",CCTV-1 +1\nhttp://h/cctv1-1\n"
                "#EXTINF:-1 tvg-id=\"news.us\" catchup=\"default\" catchup-source=\"http://h/cu/{utc}-{duration:60}\","
                "News\nhttp://h/news\n");
  std::ostringstream out, errors;
  const GuideTime now = At("2026-12-13T21:30:00+08:00");
  // Programmes overlapping 20:30 to 22:00 are listed, so 电影, starting at 22:00, is not. "Now" is
  // 21:30.
  EXPECT_EQ(ListProgrammesBetween({playlist}, {}, At("2026-12-13T20:30:00+08:00"), At("2026-12-13T22:00:00+08:00"), now,
                                  PlaylistFetchOptions({}), out, errors),
            0);
  EXPECT_EQ(errors.str(), "");
  // For shift, utc is the programme's start in Unix seconds (20:00 at +08:00 is 12:00 UTC). lutc
  // is the present, 5400 s after 新闻联播's start and 1800 s after 天气预报's. CCTV-1 +1 has only 新闻联播 in
  // range, shown 21:00 to 22:00. news.us's template gets that same start for {utc}, and 2700 s
  // over 60, which is 45, for {duration:60}.
  EXPECT_EQ(out.str(),
            "http://h/cctv1\tCCTV-1\t2026-12-13T20:00:00+08:00\t2026-12-13T21:00:00+08:00\t新闻联播\t"
            "http://h/cctv1?utc=1797163200&lutc=1797168600\n"
            "http://h/cctv1\tCCTV-1\t2026-12-13T21:00:00+08:00\t2026-12-13T22:00:00+08:00\t天气预报\t"
            "http://h/cctv1?utc=1797166800&lutc=1797168600\n"
            "http://h/cctv1-1\tCCTV-1 +1\t2026-12-13T21:00:00+08:00\t2026-12-13T22:00:00+08:00\t新闻联播\t\n"
            "http://h/news\tNews\t2026-12-13T07:00:00-05:00\t2026-12-13T07:45:00-05:00\tMorning & News\t"
            "http://h/cu/1797163200-45\n");
}

// The program itself: its options, its output and its exit statuses.
TEST_F(NowCommand, the_program_reads_at_and_guide_and_refuses_a_bad_time) {
  const std::string playlist = File("tv.m3u", std::string("#EXTM3U\n") + kPlaylistChannels);
  const std::string guide = File("guide.xml", kGuide);
  // Runs the built program through the shell and reads its standard output from the pipe. Its
  // errors go to a file read after pclose. The status is the exit code, or -1 when the program did
  // not exit normally.
  const auto run = [&](const std::string& arguments) {
    const std::string errors = (folder / "errors").string();
    // The program reads the guide settings' offsets from a state of the
    // test's own: none.
    FILE* pipe = popen(("XDG_DATA_HOME=" + folder.string() + " XDG_CONFIG_HOME=" + folder.string() + " " +
                        std::string(ZNV_PATH) + " " + arguments + " 2>" + errors)
                           .c_str(),
                       "r");
    std::string out;
    char buffer[4096];
    // Reads until fread returns 0, at end of output or on error.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    std::ifstream in(errors);
    return Listed{WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, {std::istreambuf_iterator<char>(in), {}}};
  };
  // This playlist sets no catchup, so the last field is empty. News is absent because this guide
  // says "News US".
  const Listed between = run("--programmes " + playlist + " --guide " + guide +
                             " --from 2026-12-13T21:30:00+08:00 --to 2026-12-13T22:00:00+08:00");
  EXPECT_EQ(between.status, 0) << between.errors;
  EXPECT_EQ(between.out,
            "http://h/cctv1\tCCTV-1\t2026-12-13T21:00:00+08:00\t2026-12-13T22:00:00+08:00\t天气预报\t\n"
            "http://h/hunan\t湖南卫视 HD\t2026-12-13T20:00:00+08:00\t2026-12-13T23:00:00+08:00\t快乐大本营\t\n");
  const Listed at = run("--now " + playlist + " --guide " + guide + " --at 2026-12-13T21:30:00+08:00");
  EXPECT_EQ(at.status, 0) << at.errors;
  EXPECT_EQ(at.out,
            "http://h/cctv1\tCCTV-1\t天气预报\t2026-12-13T21:00:00+08:00\t2026-12-13T22:00:00+08:00\n"
            "http://h/hunan\t湖南卫视 HD\t快乐大本营\t2026-12-13T20:00:00+08:00\t2026-12-13T23:00:00+08:00\n");
  // Each refused command line is one of these: an --at with no offset or that is not a time, --now
  // with no playlist, --at without --now, --from without --programmes, or --to before --from.
  const struct {
    std::string arguments;
    const char* says;
  } refused[] = {
      {"--now " + playlist + " --at 2026-12-13T21:30:00", "--at takes a time in ISO 8601"},
      {"--now " + playlist + " --at tonight", "--at takes a time in ISO 8601"},
      {"--now --guide " + guide, "--now needs at least one playlist"},
      {playlist + " --at 2026-12-13T21:30:00Z", "--at with --now"},
      {"--now " + playlist + " --from 2026-12-13T21:30:00Z", "--from and --to with --programmes"},
      {"--programmes " + playlist + " --from 2026-12-13T21:30:00Z --to 2026-12-13T21:00:00Z", "--to must come after"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.arguments);
    const Listed listed = run(r.arguments);
    // A refused command exits with 2, prints nothing on standard output and names its problem on
    // the error stream.
    EXPECT_EQ(listed.status, 2);
    EXPECT_EQ(listed.out, "");
    EXPECT_NE(listed.errors.find(r.says), std::string::npos) << listed.errors;
  }
}

}  // namespace
