// What the table answers, apart from how the answer travels: submissions
// checked, stored and queued, their verdicts, the table, the demos and the
// deletions, each as a status, a content type and a body. Refusals are
// problem documents with a German title for players and an English detail.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/group_commit.h"
#include "server/store.h"

namespace vel::table {

struct Response {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // A file sent as the body instead (the page's files), owned by the response.
  int file = -1;
  uint64_t fileSize = 0;
};

Response problem(int status, std::string_view title, std::string_view detail);
// 503 with Retry-After: the database failed, the client may try again soon.
Response unavailable();

// Submissions per client and minute, held in memory only: no client's
// address is ever written down.
class RateLimiter {
 public:
  explicit RateLimiter(int perMinute) : perMinute_(perMinute) {}
  // Takes one submission from the client's allowance; when there is none,
  // false and the seconds until there is.
  bool take(const std::string& client, int64_t nowMs, int64_t& retryAfter);

 private:
  struct Bucket {
    int64_t milliTokens = 0;
    int64_t atMs = 0;
  };
  int perMinute_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

struct ServiceOptions {
  int64_t maxQueue = 1000;  // jobs waiting before submissions get 503
  int ratePerMinute = 30;   // submissions per client and minute; 0 for no limit
  std::string build;        // recorded with every verdict
};

class Service {
 public:
  Service(Store& store, const ServiceOptions& options);

  // Before a submission's body is read: the client's allowance and the
  // queue's room. An answer to send at once, or nothing.
  std::optional<Response> admit(const std::string& client, int64_t nowMs);
  // A whole body, at most kMaxBodyBytes long: `done` gets the answer, at
  // once when the text or the table refuses it, or from the committing
  // thread once the submission is stored for good (it is stored with others
  // that wait at the same time).
  void submit(std::string_view body, int64_t now, const std::function<void(Response)>& done);
  // Stores what waits to be stored; later submissions are refused.
  void stop() { committer_.stop(); }
  Response submission(std::string_view id, int64_t now);
  Response table(std::string_view limit);
  Response demo(std::string_view id);
  Response remove(std::string_view id, std::string_view authorization);
  Response health();

  // The same play under another name as an accepted entry: its id.
  std::optional<int64_t> samePlay(const Submission& submission);

 private:
  // The answer for a demo stored before: its id and where it stands.
  Response submitted(int64_t id, int64_t now);

  Store& store_;
  ServiceOptions options_;
  RateLimiter limiter_;
  GroupCommit committer_;
};

// The verdict of a stored demo: its text checked again (it passed when it was
// submitted, but a stricter build may refuse it now), then replayed in a
// child process held to its limits (forked by the launcher through
// `channel`, when there is one).
Verdict verifyStored(const std::string& demo, const VerifyLimits& limits,
                     VerifierLauncher* launcher = nullptr, int channel = 0);

// "2026-12-17T21:00:00Z".
std::string isoTime(int64_t seconds);

}  // namespace vel::table
