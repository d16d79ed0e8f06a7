// A desktop that records instead of showing, for a viewer made with its
// services(): message boxes with their
// answers given in advance, non-modal messages (recorded with the boxes),
// addresses opened, the browser's address, the streams played, the menus shown, the list's hints, the status
// line, the window's titles, the texts copied and download progress. Thread-safe, since the download thread
// reports through it. Tasks for the window's thread run at once on the
// calling thread, or, for a desktop made with `queued`, wait until the test
// runs them on its own thread (RunTasksUntil), as the window's loop would.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/desktop/Desktop.h"

struct RecordedMessage {
  std::string title, text;  // GBK
  UINT flags;
};

class RecordingDesktop {
 public:
  explicit RecordingDesktop(bool queued = false) {
    DesktopServices& d = services_;
    d.messageBox = [this](const std::string& title, const std::string& text, UINT flags) {
      std::lock_guard lock(mutex_);
      messages_.push_back({title, text, flags});
      if (answers_.empty()) return (flags & MB_YESNO) ? IDNO : IDOK;
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
    d.notify = [this](const std::string& title, const std::string& text, UINT flags) {
      std::lock_guard lock(mutex_);
      messages_.push_back({title, text, flags});
    };
    d.openUrl = [this](const std::string& url) {
      std::lock_guard lock(mutex_);
      opened_.push_back(url);
    };
    d.showInBrowser = [this](const std::string& url) {
      std::lock_guard lock(mutex_);
      browsed_.push_back(url);
    };
    d.playStream = [this](const StreamToPlay& stream) {
      std::lock_guard lock(mutex_);
      played_.push_back(stream);
    };
    d.popupMenu = [this](std::vector<MenuEntry> entries) {
      std::lock_guard lock(mutex_);
      menus_.push_back(std::move(entries));
    };
    d.showListHint = [this](const std::string& hint) {
      std::lock_guard lock(mutex_);
      hints_.push_back(hint);
    };
    d.showStatus = [this](const std::string& status) {
      std::lock_guard lock(mutex_);
      statuses_.push_back(status);
    };
    d.showListTooltip = [this](const std::string& tooltip) {
      std::lock_guard lock(mutex_);
      tooltips_.push_back(tooltip);
    };
    d.setTitle = [this](const std::string& title) {
      std::lock_guard lock(mutex_);
      titles_.push_back(title);
    };
    d.chooseOne = [this](const std::string& title, std::vector<std::string> choices,
                         std::function<void(std::optional<std::size_t>)> chosen) {
      std::lock_guard lock(mutex_);
      choices_.push_back({title, std::move(choices), std::move(chosen)});
    };
    d.copyText = [this](const std::string& text) {
      std::lock_guard lock(mutex_);
      copied_.push_back(text);
    };
    d.downloadProgress = [this](const std::string&, std::uint64_t received, std::uint64_t, bool finished) {
      std::lock_guard lock(mutex_);
      if (!finished) progress_.push_back(received);
    };
    if (queued) {
      d.runOnWindowThread = [this](std::function<void()> task) {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
      };
    } else {
      d.runOnWindowThread = [](std::function<void()> task) { task(); };
    }
  }
  const DesktopServices& services() const { return services_; }

  void Answer(int answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(answer);
  }
  // Runs queued tasks on this thread until `condition` holds or the time is up.
  bool RunTasksUntil(const std::function<bool()>& condition,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::deque<std::function<void()>> now;
      {
        std::lock_guard lock(mutex_);
        now.swap(tasks_);
      }
      if (now.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      for (auto& task : now) task();
    }
    return true;
  }
  std::vector<RecordedMessage> Messages() { return Copy(messages_); }
  std::vector<std::string> Opened() { return Copy(opened_); }
  std::vector<std::string> Browsed() { return Copy(browsed_); }
  std::vector<StreamToPlay> Played() { return Copy(played_); }
  std::vector<std::vector<MenuEntry>> Menus() { return Copy(menus_); }
  std::vector<std::string> Hints() { return Copy(hints_); }
  std::vector<std::string> Titles() { return Copy(titles_); }
  std::vector<std::string> Statuses() { return Copy(statuses_); }
  std::vector<std::string> Tooltips() { return Copy(tooltips_); }
  std::vector<std::string> Copied() { return Copy(copied_); }
  std::vector<std::uint64_t> Progress() { return Copy(progress_); }
  // A question chooseOne asked, with how to answer it.
  struct Choice {
    std::string title;
    std::vector<std::string> choices;
    std::function<void(std::optional<std::size_t>)> chosen;
  };
  std::vector<Choice> Choices() { return Copy(choices_); }

 private:
  template <class T>
  std::vector<T> Copy(const std::vector<T>& v) {
    std::lock_guard lock(mutex_);
    return v;
  }

  DesktopServices services_;
  std::mutex mutex_;
  std::deque<int> answers_;
  std::deque<std::function<void()>> tasks_;
  std::vector<RecordedMessage> messages_;
  std::vector<std::string> opened_, browsed_, hints_, titles_, statuses_, tooltips_, copied_;
  std::vector<StreamToPlay> played_;
  std::vector<std::vector<MenuEntry>> menus_;
  std::vector<std::uint64_t> progress_;
  std::vector<Choice> choices_;
};
