// Watching a past programme again: the address a channel's catch-up
// (see PlaylistCatchup) makes of a programme, in the forms providers use.
//
// Modes:
// - default: the source is the whole address;
// - append: the source is added to the channel's address;
// - shift: "utc={utc}&lutc={lutc}" is added to the channel's address as
//   its query;
// - flussonic (fs): built from the channel's own address, which names the
//   stream and its form (HLS: ".../index.m3u8" is ".../index-{utc}-{duration}.m3u8";
//   MPEG-TS: ".../mpegts" is ".../timeshift_abs-{utc}.ts");
// - xc: the common provider API's form, built from the channel's address
//   "http://host/[live/]user/pass/id.ext" as
//   "http://host/timeshift/user/pass/{duration:60}/{Y}-{m}-{d}:{H}-{M}/id.ext".
// flussonic and xc take a source, when one is given, as default does.
//
// Placeholders, in "{name}" or "${name}" form, the programme's times moved
// by the catch-up's correction:
//   {utc} {start}          its start, in seconds since 1970 (UTC)
//   {utcend} {end}         its end, likewise
//   {lutc} {now} {timestamp}  the time now, likewise
//   {duration} {offset}    its length, and how long ago it started, in seconds
//   {duration:UNIT} {offset:UNIT}  likewise in units of UNIT seconds ({duration:60}: minutes)
//   {Y} {m} {d} {H} {M} {S}  its start's year, month, day, hour, minute, second (UTC)
//   {utc:FORMAT} (and {utcend:}, {lutc:}, {start:}, {end:}, {now:}, {timestamp:})
//       the time with each of the letters Y m d H M S in FORMAT replaced by
//       its part: {utc:Y-m-d H:M:S}
// Anything else in braces is left as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/readers/Guide.h"
#include "app/readers/Playlist.h"

// How far back programmes can be watched when a playlist does not say.
inline constexpr int kDefaultCatchupWatchDays = 7;

// The address that plays the programme from `start` to `stop` on a
// channel at `channelAddress` with `catchup`, at `now`; nothing when the
// programme has not started yet, started longer ago than the catch-up
// reaches, or the channel's address is not of the form its mode needs.
std::optional<std::string> CatchupAddress(const PlaylistCatchup& catchup, std::string_view channelAddress,
                                          GuideTime start, GuideTime stop, GuideTime now);
