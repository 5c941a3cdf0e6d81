// The verifier workers: each claims the oldest free job from the queue,
// replays its demo and records the one verdict. A worker that dies leaves its
// job leased; when the lease runs out another worker (of this server or of
// another on the same PostgreSQL) takes it again.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/store.h"
#include "server/verify.h"

namespace vel::table {

// Gives the verdict of a stored demo's text.
using VerifyFunction = std::function<Verdict(const std::string& demo)>;

class Verifiers {
 public:
  Verifiers(Store& store, VerifyFunction verify, std::string build, int64_t leaseSeconds);
  ~Verifiers();
  Verifiers(const Verifiers&) = delete;
  Verifiers& operator=(const Verifiers&) = delete;

  void start(int workers);
  // Lets the workers finish the job in hand, then stops them.
  void stop();
  // A job was queued: a waiting worker looks at once.
  void wake();
  // Verdicts recorded by this server's workers.
  int64_t verdicts() const { return verdicts_; }

 private:
  void run();

  Store& store_;
  VerifyFunction verify_;
  std::string build_;
  int64_t leaseSeconds_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  int64_t pending_ = 0;
  std::atomic<int64_t> verdicts_{0};
  std::vector<std::thread> threads_;
};

int64_t unixSeconds();

}  // namespace vel::table
