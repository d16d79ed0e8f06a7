// A desktop that records instead of showing: message boxes with their
// answers given in advance, addresses opened, the browser's address.
// Thread-safe, since the download thread reports through it.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "app/desktop/Desktop.h"

struct RecordedMessage {
  std::string title, text;  // GBK
  UINT flags;
};

class RecordingDesktop {
 public:
  RecordingDesktop() {
    DesktopServices& d = TheDesktop();
    saved_ = d;
    d.messageBox = [this](const std::string& title, const std::string& text, UINT flags) {
      std::lock_guard lock(mutex_);
      messages_.push_back({title, text, flags});
      if (answers_.empty()) return (flags & MB_YESNO) ? IDNO : IDOK;
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
    d.openUrl = [this](const std::string& url) {
      std::lock_guard lock(mutex_);
      opened_.push_back(url);
    };
    d.showInBrowser = [this](const std::string& url) {
      std::lock_guard lock(mutex_);
      browsed_.push_back(url);
    };
    d.runOnWindowThread = [](std::function<void()> task) { task(); };
  }
  ~RecordingDesktop() { TheDesktop() = saved_; }

  void Answer(int answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(answer);
  }
  std::vector<RecordedMessage> Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::vector<std::string> Opened() {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  std::vector<std::string> Browsed() {
    std::lock_guard lock(mutex_);
    return browsed_;
  }

 private:
  DesktopServices saved_;
  std::mutex mutex_;
  std::deque<int> answers_;
  std::vector<RecordedMessage> messages_;
  std::vector<std::string> opened_, browsed_;
};
