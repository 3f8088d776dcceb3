// Jobs run one after another, in the order given, on a thread of their own: the encoder's
// sound and pictures are encoded beside the run instead of in its way.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace frontends::record {

class JobThread {
 public:
  // post waits while limit jobs are waiting, so that a slow encoder holds the run back
  // instead of piling up its input. A job that throws (out of memory) is reported to
  // failed, and the jobs after it still run.
  JobThread(size_t limit, std::function<void(const char* what)> failed)
      : limit_(limit), failed_(std::move(failed)), thread_([this] { run(); }) {}
  ~JobThread() { join(); }
  JobThread(const JobThread&) = delete;
  JobThread& operator=(const JobThread&) = delete;

  void post(std::function<void()> job) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return jobs_.size() < limit_; });
    jobs_.push_back(std::move(job));
    ready_.notify_one();
  }

  // Runs the jobs still waiting, then ends the thread; post may not be called after.
  void join() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ready_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ready_.wait(lock, [&] { return !jobs_.empty() || done_; });
      if (jobs_.empty()) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      room_.notify_one();
      lock.unlock();
      try {
        job();
      } catch (const std::exception& e) {
        failed_(e.what());
      }
      lock.lock();
    }
  }

  size_t limit_;
  std::function<void(const char*)> failed_;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<std::function<void()>> jobs_;
  bool done_ = false;
  std::thread thread_;  // last: started once the rest is ready
};

}  // namespace frontends::record
