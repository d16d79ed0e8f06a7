// A fixture for the viewer: a parent window like its picture box, a
// recording desktop whose tasks the test runs as the window's loop would,
// and a viewer made anew for each start (with its state in memory, or in a
// database of the test's).
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "app/viewer/Viewer.h"
#include "tests/support/ListTest.h"
#include "tests/support/RecordingDesktop.h"

class ViewerTest : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    Start();
  }
  void TearDown() override {
    End();
    // The guides' database made beside a test's own state database.
    const std::filesystem::path scratch = std::filesystem::temp_directory_path();
    for (const std::filesystem::path& store : stores_)
      if (store.parent_path() == scratch) std::filesystem::remove(GuideStore::PathBeside(store));
    ListTest::TearDown();
  }

  // A start of the viewer, the one before ended.
  Viewer& Start(const std::filesystem::path& store = {}, const StateFiles& oldFiles = {}) {
    End();
    if (!store.empty()) stores_.push_back(store);
    viewer_ = std::make_unique<Viewer>(desktop.services(), store, oldFiles);
    return *viewer_;
  }
  // Its end: its jobs stopped, the list's bitmaps freed (the program would
  // leave them to its exit), the viewer gone.
  void End() {
    if (!viewer_) return;
    viewer_->jobs().Stop();
    if (IsWindow(viewer_->list().listWindow())) FreeAvatars(*State(viewer_->list()).itemDocument);
    viewer_.reset();
  }
  Viewer& V() { return *viewer_; }
  QQListBox& List() { return viewer_->list(); }
  bool Loaded() { return desktop.RunTasksUntil([this] { return !V().ChannelsLoading(); }); }

  RecordingDesktop desktop{true};

 private:
  std::unique_ptr<Viewer> viewer_;
  std::vector<std::filesystem::path> stores_;
};
