// The player of playlist channels in the window, on GStreamer (playbin3
// drawing into a GTK video widget). Over the picture it says what happens
// in words: connecting, buffering, and why a stream fails, with 重试. A
// stream without video shows the channel's logo and the stream's current
// title instead of black. A bar at the foot stops, sets the volume and
// mutes, and for a past programme watched again seeks in it and goes back
// to live; in full screen it shows while the pointer moves.
//
// Everything runs from the GTK loop: state changes are asynchronous and the
// pipeline's messages are watched there, so nothing waits on the network.
// A stream that cannot start says so within its start limit; one that
// stalls or breaks off in mid-play is started again once, then shown as
// failed.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "app/desktop/StreamToPlay.h"
#include "app/jobs/Jobs.h"

inline constexpr long kStartLimitMs = 10000;
inline constexpr long kStallLimitMs = 6000;

// How long a stream may take to start playing, and to send more once it
// plays; whole seconds, as the words over the picture name them.
struct PlayerLimits {
  long startMs = kStartLimitMs;
  long stallMs = kStallLimitMs;
};

class StreamPlayer {
 public:
  enum class Phase { kStopped, kConnecting, kBuffering, kPlaying, kFailed, kEnded };

  // What it tells the window's thread goes through `jobs`.
  explicit StreamPlayer(Jobs& jobs, PlayerLimits limits = {});
  ~StreamPlayer();
  StreamPlayer(const StreamPlayer&) = delete;
  StreamPlayer& operator=(const StreamPlayer&) = delete;

  // The player's area, to be packed into a window.
  GtkWidget* widget() const;

  void Play(StreamToPlay stream);
  // The same stream from the start (the 重试 button).
  void Retry();
  void Stop();

  void SetVolume(double volume);  // 0 … 1
  double volume() const;
  void SetMuted(bool muted);
  bool muted() const;
  // The keys' and the wheel's steps: each shows the level over the picture
  // for a moment.
  void ChangeVolumeBy(double step);
  void ToggleMute();
  std::string levelShown() const;  // the level's words while they show, else empty
  // A past programme watched again (a stream given with its programme):
  // the bar shows a time bar of the programme, in the times it was shown,
  // to seek in, and 直播 to go back to the channel's live stream.
  bool watchingAgain() const;
  // Seconds into the programme; negative while unknown.
  double programmePosition() const;
  void SeekTo(double seconds);
  void SeekBy(double seconds);
  void BackToLive();
  // In full screen the bar hides until the pointer moves.
  void SetFullScreen(bool on);

  // What the player shows now.
  Phase phase() const;
  std::string message() const;  // the words over the picture, UTF-8
  std::string title() const;    // the stream's current title, from its tags
  bool audioOnly() const;
  bool barShown() const;

  // Called on the GTK thread: as the user moves the volume, and when the
  // first picture of a stream is drawn.
  std::function<void(double volume)> onVolumeChanged;
  std::function<void()> onFirstPicture;
  // Called on the GTK thread when the stream stops playing for good
  // (stopped, failed or ended), with the words then over the picture.
  std::function<void(const std::string& words)> onHalted;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
