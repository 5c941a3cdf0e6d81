// Submissions stored in groups. While one group is being written the next
// ones wait; then all that waited go into one transaction, made durable by
// one sync to the disk instead of one each. Each is answered only after the
// commit that holds it.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "server/store.h"

namespace vel::table {

class GroupCommit {
 public:
  // Called once the submission is stored (on the committing thread), or
  // with nothing when the database failed or the server is stopping.
  using Done = std::function<void(std::optional<Store::Added>)>;

  explicit GroupCommit(Store& store);
  ~GroupCommit();
  GroupCommit(const GroupCommit&) = delete;
  GroupCommit& operator=(const GroupCommit&) = delete;

  void add(Submission submission, std::string tokenHash, int64_t now, Done done);
  // Stores what waits; from then on a submission is refused at once.
  void stop();

  // The most submissions one transaction holds.
  static constexpr size_t kMostAtOnce = 256;

 private:
  struct Waiting {
    Submission submission;
    std::string tokenHash;
    int64_t now = 0;
    Done done;
  };
  void run();
  void store(std::deque<Waiting>& group);

  Store& store_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Waiting> waiting_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vel::table
