#include "server/verifiers.h"

#include <chrono>
#include <cstdio>

namespace vel::table {

int64_t unixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Verifiers::Verifiers(Store& store, VerifyFunction verify, std::string build, int64_t leaseSeconds)
    : store_(store),
      verify_(std::move(verify)),
      build_(std::move(build)),
      leaseSeconds_(leaseSeconds) {}

Verifiers::~Verifiers() {
  stop();
}

void Verifiers::start(int workers) {
  for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { run(); });
}

void Verifiers::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void Verifiers::wake() {
  {
    const std::lock_guard lock(mutex_);
    ++pending_;
  }
  wake_.notify_one();
}

bool Verifiers::tryAgain(int64_t id) {
  const std::lock_guard lock(mutex_);
  return ++interrupted_[id] <= kInterruptionsTried;
}

void Verifiers::run() {
  for (;;) {
    {
      const std::lock_guard lock(mutex_);
      if (stopping_) return;
      pending_ = 0;
    }
    std::optional<Claim> claim;
    try {
      claim = store_.claim(unixSeconds(), leaseSeconds_);
    } catch (const DatabaseError& error) {
      std::fprintf(stderr, "vel-table: claiming a job: %s\n", error.what());
    }
    if (claim) {
      const Verdict verdict = verify_(claim->demo);
      if (verdict.interrupted && tryAgain(claim->id)) {
        // Killed from outside, the demo not judged: the job keeps its lease
        // and goes back to the queue when it runs out, as for a dead server.
        std::fprintf(stderr,
                     "vel-table: the verifier of submission %lld was killed; it is tried again\n",
                     static_cast<long long>(claim->id));
        continue;
      }
      try {
        if (store_.finish(*claim, verdict, build_, unixSeconds())) ++verdicts_;
      } catch (const DatabaseError& error) {
        // The lease runs out and the job is verified again.
        std::fprintf(stderr, "vel-table: recording the verdict of submission %lld: %s\n",
                     static_cast<long long>(claim->id), error.what());
      }
      continue;
    }
    // Nothing free here: wait for a submission, and look again now and then
    // for jobs other servers queued or whose lease ran out.
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_ || pending_ > 0; });
  }
}

}  // namespace vel::table
