// The viewer's background work: every thread it runs belongs to one Jobs,
// which gives each job a cancel token, brings its results back to the
// window's thread, and at its end cancels every job and waits for them.
// Nothing runs after its owner is gone: a result posted for the window's
// thread is dropped when its token is cancelled or the Jobs has ended by
// the time the window's loop reaches it.
//
// Three kinds of work: short work (decoding, reading a file) on a small
// pool; work that blocks on the network or a stream, on a worker of its
// own, which the Jobs still owns and joins; and writes of the viewer's
// state, one after another in the order asked, never cancelled, all done
// before the Jobs ends. Jobs react to their token within a moment (the
// HTTP client's progress callback, the readers' cancel flags), so that
// ending all of them takes well under 2 s.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Shared by a job and whoever may stop it; copies share one flag.
class CancelToken {
 public:
  CancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
  void Cancel() const { flag_->store(true); }
  bool cancelled() const { return flag_->load(); }
  // For readers that poll a flag of their own.
  const std::atomic<bool>& flag() const { return *flag_; }
  bool operator==(const CancelToken& other) const { return flag_ == other.flag_; }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

class Jobs {
 public:
  // Runs a task on the window's thread soon; callable from any thread.
  using Post = std::function<void(std::function<void()>)>;
  using Work = std::function<void(const CancelToken&)>;

  explicit Jobs(Post post, std::size_t poolThreads = 2);
  ~Jobs();
  Jobs(const Jobs&) = delete;
  Jobs& operator=(const Jobs&) = delete;

  // Short work, on the pool; dropped unstarted when cancelled first.
  void Run(const CancelToken& token, Work work);
  // Work that blocks on the network or a stream: a worker of its own.
  void RunBlocking(const CancelToken& token, Work work);
  // A write of the state, after those asked before it.
  void RunInOrder(std::function<void()> work);
  // Waits until the writes asked so far are done.
  void WaitInOrder();
  // `task` on the window's thread, unless `token` is cancelled or these
  // jobs have ended by then. Callable from any thread.
  void ToWindow(const CancelToken& token, std::function<void()> task);

  // Finishes the writes, cancels every other job, queued or running, and
  // waits for them all; later results are dropped. The Jobs takes new work
  // again afterwards. Call on the window's thread.
  void Stop();
  // Joins the workers whose work is over, without waiting for the others.
  void JoinFinished();
  // Jobs queued or running.
  std::size_t Running() const;

 private:
  struct Task {
    CancelToken token;
    Work work;
  };
  struct Worker {
    std::thread thread;
    CancelToken token;
    std::shared_ptr<std::atomic<bool>> over;
  };
  void PoolLoop();
  void InOrderLoop();

  Post post_;
  std::size_t poolSize_;
  // Whether results may still reach the window; a new one after each Stop.
  std::shared_ptr<std::atomic<bool>> open_ = std::make_shared<std::atomic<bool>>(true);
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  std::vector<CancelToken> runningOnPool_;
  std::vector<std::thread> pool_;
  std::list<Worker> workers_;
  std::deque<std::function<void()>> inOrder_;
  std::thread inOrderThread_;
  bool writing_ = false;
  std::condition_variable written_;
  bool stopping_ = false;
  std::size_t busy_ = 0;
};
