// The verifier workers: each claims the oldest free job from the queue,
// replays its demo and records the one verdict. A worker that dies leaves its
// job leased; when the lease runs out another worker (of this server or of
// another on the same PostgreSQL) takes it again.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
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
  // Whether a submission whose verifier was killed from outside is tried
  // again (the first few times) rather than rejected.
  bool tryAgain(int64_t id);
  static constexpr int kInterruptionsTried = 3;

  Store& store_;
  VerifyFunction verify_;
  std::string build_;
  int64_t leaseSeconds_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  int64_t pending_ = 0;
  std::atomic<int64_t> verdicts_{0};
  // Submissions whose verifying process was killed from outside, and how
  // often: each is tried again a few times before the rejection counts.
  std::map<int64_t, int> interrupted_;
  std::vector<std::thread> threads_;
};

int64_t unixSeconds();

}  // namespace vel::table
