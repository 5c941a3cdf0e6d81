// The table's storage: submissions, the queue of jobs waiting for a verifier,
// and the entries the verifiers accepted, in one database (SQLite or
// PostgreSQL, the same schema), brought to the newest schema at start.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/database.h"
#include "server/verify.h"

namespace vel::table {

// An accepted entry as the table shows it.
struct Entry {
  int64_t rank = 0;
  int64_t id = 0;
  std::string name;
  int64_t score = 0;
  int64_t level = 0;
  int64_t frames = 0;
  int64_t submitted = 0;  // seconds since 1970, UTC
  std::string build;      // the build that verified it
};

struct SubmissionState {
  int64_t id = 0;
  std::string status;  // queued, verifying, accepted or rejected
  std::string reason;  // German, when rejected
  std::string detail;  // English, when rejected
  int64_t differsAt = -1;
  std::optional<Entry> entry;  // when accepted
};

// A job a verifier holds until its lease runs out.
struct Claim {
  int64_t id = 0;
  std::string demo;
  std::string lease;  // the claim's own mark: only its holder may give the verdict
};

struct StoredDemo {
  int64_t id = 0;
  std::string demo;
  std::string name;
  int64_t score = 0;
};

enum class Deletion { kDeleted, kWrongToken, kMissing };

// A few connections shared by the server's threads. SQLite gets one (its
// writers take turns anyway, and the queue lives within the one process);
// PostgreSQL as many as asked.
class Store {
 public:
  Store(const DatabaseAddress& address, int connections);
  Dialect dialect() const { return address_.dialect; }

  // Brings the schema to the newest version; several servers starting at once
  // on one PostgreSQL take turns.
  void migrate();
  int schemaVersion();

  // Stores a checked submission and queues it, in one transaction. An
  // identical demo stored before gives its id and created false.
  struct Added {
    int64_t id = 0;
    bool created = false;
  };
  Added add(const Submission& submission, const std::string& tokenHash, int64_t now);
  std::optional<int64_t> findDemo(const std::string& demoHash);
  std::optional<SubmissionState> submission(int64_t id, int64_t now);
  std::vector<Entry> table(int64_t limit);
  std::optional<std::string> entryDemo(int64_t id);
  Deletion deleteEntry(int64_t id, const std::string& tokenHash);
  // The lengths of the plays (key lines before the name prompt) the accepted
  // entries have, and the entry with the given play, if any.
  std::vector<int64_t> playLengths();
  std::optional<int64_t> entryWithPlay(int64_t events, const std::string& playHash);
  // Jobs waiting or being verified.
  int64_t queueLength();

  // Takes the oldest job that nobody holds or whose holder's lease ran out.
  std::optional<Claim> claim(int64_t now, int64_t leaseSeconds);
  // Records the verdict if the claim still holds; false when the lease ran
  // out and another verifier took the job (its verdict counts, not ours).
  bool finish(const Claim& claim, const Verdict& verdict, const std::string& build, int64_t now);
  // Frees every lease: at start on SQLite, where no other process can hold one.
  void releaseAll();

  std::vector<StoredDemo> acceptedDemos();
  bool healthy();

  // One connection for the caller's use, back to the pool when it goes.
  class Lease {
   public:
    Lease(Store& store, std::unique_ptr<Connection> connection);
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Connection* operator->() { return connection_.get(); }
    Connection& operator*() { return *connection_; }

   private:
    Store& store_;
    std::unique_ptr<Connection> connection_;
  };
  Lease connection();

 private:
  DatabaseAddress address_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<Connection>> idle_;
  int open_ = 0;
  int limit_;
};

// A fresh deletion token: 32 bytes from the system's random source, as
// unpadded base64url.
std::string newToken();

}  // namespace vel::table
