// Whether a channel's stream plays, told without playing it: the stream
// is asked for with the channel's own request headers, following
// redirects, and just enough of it is read to tell.
//  - An HLS playlist must parse, and its first variant (for a master
//    playlist) or its first segment must answer.
//  - An MPEG-TS stream must show the transport stream's sync pattern.
//  - Anything else must be served as audio or video and deliver bytes.
// Each check takes at most kStreamCheckMs, follow-up requests included.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include "app/net/StreamHeaders.h"
#include "platform/net/Http.h"

inline constexpr long kStreamCheckMs = 8000;
inline constexpr std::size_t kStreamChecksAtOnce = 16;

struct StreamRequest {
  std::string address;
  StreamHeaders headers;
};

struct StreamVerdict {
  bool live = false;
  std::string reason;  // why not, in the viewer's words (UTF-8)
};

// `options` gives the connect time-out and the like; the time limit is the
// check's own. Cancelling ends the check within a second, as dead.
StreamVerdict CheckStream(const StreamRequest& request, const HttpOptions& options,
                          const std::atomic<bool>& cancelled, long limitMs = kStreamCheckMs);

// Checks every request, `atOnce` at a time, and returns when all are done
// or the check is cancelled. `done` is called on the checking threads as
// each ends, with the request's index; not for checks cut short.
void CheckStreams(std::span<const StreamRequest> requests, const HttpOptions& options, std::size_t atOnce,
                  const std::atomic<bool>& cancelled,
                  const std::function<void(std::size_t index, const StreamVerdict& verdict)>& done,
                  long limitMs = kStreamCheckMs);
