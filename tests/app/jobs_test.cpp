// The viewer's jobs: results reach the window's thread only while their
// job and its owner are still wanted; writes run in order and are never
// lost; stopping cancels the rest and waits for every thread.
#include "app/jobs/Jobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// The window's thread as the test runs it: tasks wait until it does.
class Window {
 public:
  Jobs::Post Poster() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    };
  }
  void RunTasks() {
    std::deque<std::function<void()>> now;
    {
      std::lock_guard lock(mutex_);
      now.swap(tasks_);
    }
    for (auto& task : now) task();
  }
  std::size_t Waiting() {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

TEST(Jobs, a_result_reaches_the_window_unless_its_job_was_cancelled_or_the_jobs_ended) {
  Window window;
  std::vector<std::string> heard;
  {
    Jobs jobs(window.Poster());
    const CancelToken kept, dropped;
    for (const auto& [token, word] : {std::pair{kept, "kept"}, std::pair{dropped, "dropped"}})
      jobs.RunBlocking(token, [&jobs, &heard, word](const CancelToken& token) {
        jobs.ToWindow(token, [&heard, word] { heard.push_back(word); });
      });
    while (jobs.Running() > 0 || window.Waiting() < 2) std::this_thread::yield();
    dropped.Cancel();  // after its result was posted, before the window ran it
    window.RunTasks();
    EXPECT_EQ(heard, std::vector<std::string>{"kept"});

    // A result posted and not yet run when the jobs end is never run.
    jobs.Run(kept, [&jobs, &heard](const CancelToken& token) {
      jobs.ToWindow(token, [&heard] { heard.push_back("late"); });
    });
    while (jobs.Running() > 0 || window.Waiting() < 1) std::this_thread::yield();
  }
  window.RunTasks();
  EXPECT_EQ(heard, std::vector<std::string>{"kept"});
}

TEST(Jobs, stopping_cancels_blocking_work_and_waits_for_it_and_drops_work_not_started) {
  Window window;
  Jobs jobs(window.Poster(), 1);
  std::atomic<bool> sawCancel{false}, started{false}, queuedRan{false};
  jobs.RunBlocking(CancelToken(), [&](const CancelToken& token) {
    started = true;
    // A stream that never ends, read until the job is cancelled.
    while (!token.cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sawCancel = true;
  });
  std::atomic<bool> release{false};
  jobs.Run(CancelToken(), [&](const CancelToken&) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  const CancelToken queued;
  jobs.Run(queued, [&](const CancelToken&) { queuedRan = true; });
  while (!started) std::this_thread::yield();
  EXPECT_EQ(jobs.Running(), 3u);
  queued.Cancel();
  release = true;
  jobs.Stop();
  EXPECT_TRUE(sawCancel);
  EXPECT_FALSE(queuedRan);
  EXPECT_EQ(jobs.Running(), 0u);
  // The jobs take work again after a stop.
  std::atomic<bool> again{false};
  jobs.RunBlocking(CancelToken(), [&](const CancelToken&) { again = true; });
  while (!again) std::this_thread::yield();
  jobs.Stop();
}

TEST(Jobs, writes_run_one_after_another_in_order_and_all_are_done_when_the_jobs_stop) {
  Window window;
  std::vector<int> written;
  {
    Jobs jobs(window.Poster());
    for (int i = 0; i < 200; ++i)
      jobs.RunInOrder([&written, i] {
        if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        written.push_back(i);
      });
    jobs.WaitInOrder();
    EXPECT_EQ(written.size(), 200u);
    for (int i = 200; i < 300; ++i) jobs.RunInOrder([&written, i] { written.push_back(i); });
  }
  ASSERT_EQ(written.size(), 300u);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(written[i], i);
}

}  // namespace
