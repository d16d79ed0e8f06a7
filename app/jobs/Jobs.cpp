/*
 * Runs three kinds of work on threads the object owns, all guarded by one mutex. Run feeds a pool
 * that grows as work arrives, RunInOrder feeds a single thread that drains a FIFO, and RunBlocking
 * starts a thread for each job, which JoinFinished or Stop joins. ToWindow posts results behind
 * open_, a flag that Stop turns off and then replaces. Both loops wait on wake_.
 */
#include "app/jobs/Jobs.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Background work gives way to the window's thread when every core is
// busy: a window that waits is what the user sees. Threads a job starts
// inherit it.
void GiveWayToTheWindow() {
  constexpr int kBackgroundNice = 10;
  // On Linux, PRIO_PROCESS with a thread id sets the niceness of that thread alone.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBackgroundNice);
}

}  // namespace

// A pool size of zero is raised to one, so queued work always has a thread.
Jobs::Jobs(Post post, std::size_t poolThreads) : post_(std::move(post)), poolSize_(std::max<std::size_t>(poolThreads, 1)) {}

Jobs::~Jobs() { Stop(); }

void Jobs::Run(const CancelToken& token, Work work) {
  {
    std::lock_guard lock(mutex_);
    // What a job being stopped hands on is dropped with it.
    if (stopping_) return;
    // The pool grows only while it has fewer threads than queued plus running tasks. For example,
    // with one thread busy and one task queued, a second thread is made; a task queued while a
    // thread is idle makes none.
    queue_.push_back({token, std::move(work)});
    // Threads are made as work comes, up to the pool's size.
    if (pool_.size() < poolSize_ && pool_.size() < queue_.size() + busy_) pool_.emplace_back([this] { PoolLoop(); });
  }
  // notify_all, because the pool and in-order loops share wake_ and notify_one might wake the
  // wrong kind.
  wake_.notify_all();
}

void Jobs::PoolLoop() {
  GiveWayToTheWindow();
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Task task = std::move(queue_.front());
    queue_.pop_front();
    if (task.token.cancelled()) continue;
    ++busy_;
    // Listing the token lets Stop cancel work that is already running.
    runningOnPool_.push_back(task.token);
    lock.unlock();
    task.work(task.token);
    lock.lock();
    runningOnPool_.erase(std::find(runningOnPool_.begin(), runningOnPool_.end(), task.token));
    --busy_;
  }
}

void Jobs::RunInOrder(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    inOrder_.push_back(std::move(work));
    // After Stop has taken the old thread, the next write starts a new one.
    if (!inOrderThread_.joinable()) inOrderThread_ = std::thread([this] { InOrderLoop(); });
  }
  wake_.notify_all();
}

void Jobs::InOrderLoop() {
  GiveWayToTheWindow();
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !inOrder_.empty(); });
    // Stopping waits for the writes: they end the loop only once done.
    if (inOrder_.empty()) return;
    std::function<void()> work = std::move(inOrder_.front());
    inOrder_.pop_front();
    // writing_ covers the write in progress, so WaitInOrder and Running still count it.
    writing_ = true;
    lock.unlock();
    work();
    lock.lock();
    writing_ = false;
    written_.notify_all();
  }
}

void Jobs::WaitInOrder() {
  std::unique_lock lock(mutex_);
  written_.wait(lock, [this] { return inOrder_.empty() && !writing_; });
}

void Jobs::RunBlocking(const CancelToken& token, Work work) {
  // Reaps finished workers first, so workers_ does not grow with every blocking job.
  JoinFinished();
  auto over = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([token, work = std::move(work), over] {
    GiveWayToTheWindow();
    if (!token.cancelled()) work(token);
    over->store(true);
  });
  // The thread may finish before it is listed; `over` still records that.
  std::lock_guard lock(mutex_);
  workers_.push_back({std::move(thread), token, std::move(over)});
}

void Jobs::ToWindow(const CancelToken& token, std::function<void()> task) {
  if (!post_ || token.cancelled()) return;
  std::shared_ptr<std::atomic<bool>> open;
  {
    std::lock_guard lock(mutex_);
    // The flag is copied under the lock because Stop replaces the pointer; a result posted before
    // a Stop stays dropped after the new flag opens.
    open = open_;
  }
  post_([open = std::move(open), token, task = std::move(task)] {
    if (*open && !token.cancelled()) task();
  });
}

void Jobs::Stop() {
  // Threads are joined after the lock is released, because running work and the loops need the
  // mutex to finish.
  std::vector<std::thread> pool;
  std::list<Worker> workers;
  std::thread inOrder;
  {
    std::lock_guard lock(mutex_);
    // Closed first, so results posted during the joins are dropped.
    open_->store(false);
    for (const Task& task : queue_) task.token.Cancel();
    for (const CancelToken& token : runningOnPool_) token.Cancel();
    for (const Worker& worker : workers_) worker.token.Cancel();
    queue_.clear();
    stopping_ = true;
    pool.swap(pool_);
    workers.swap(workers_);
    inOrder.swap(inOrderThread_);
  }
  wake_.notify_all();
  if (inOrder.joinable()) inOrder.join();
  for (std::thread& thread : pool) thread.join();
  for (Worker& worker : workers) worker.thread.join();
  // What is posted from here on may run.
  std::lock_guard lock(mutex_);
  // Reset only after every join, so work offered during Stop is dropped.
  stopping_ = false;
  open_ = std::make_shared<std::atomic<bool>>(true);
}

void Jobs::JoinFinished() {
  std::list<Worker> finished;
  {
    std::lock_guard lock(mutex_);
    for (auto worker = workers_.begin(); worker != workers_.end();) {
      auto next = std::next(worker);
      // next is taken before splicing, because the moved iterator then walks `finished`.
      if (*worker->over) finished.splice(finished.end(), workers_, worker);
      worker = next;
    }
  }
  for (Worker& worker : finished) worker.thread.join();
}

std::size_t Jobs::Running() const {
  std::lock_guard lock(mutex_);
  std::size_t running = queue_.size() + busy_ + inOrder_.size() + (writing_ ? 1 : 0);
  for (const Worker& worker : workers_)
    if (!*worker.over) ++running;
  return running;
}
