#include "server/group_commit.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace vel::table {

GroupCommit::GroupCommit(Store& store) : store_(store), thread_([this] { run(); }) {}

GroupCommit::~GroupCommit() {
  stop();
}

void GroupCommit::add(Submission submission, std::string tokenHash, int64_t now, Done done) {
  {
    const std::lock_guard lock(mutex_);
    if (!stopping_) {
      waiting_.push_back({std::move(submission), std::move(tokenHash), now, std::move(done)});
      wake_.notify_one();
      return;
    }
  }
  done(std::nullopt);
}

void GroupCommit::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void GroupCommit::run() {
  for (;;) {
    std::deque<Waiting> group;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (waiting_.empty()) return;  // stopping, and nothing left
      while (!waiting_.empty() && group.size() < kMostAtOnce) {
        group.push_back(std::move(waiting_.front()));
        waiting_.pop_front();
      }
    }
    store(group);
  }
}

void GroupCommit::store(std::deque<Waiting>& group) {
  std::vector<Store::Adding> batch;
  batch.reserve(group.size());
  for (const Waiting& w : group) batch.push_back({&w.submission, w.tokenHash, w.now});
  std::vector<Store::Added> added;
  try {
    added = store_.addAll(batch);
  } catch (const DatabaseError& error) {
    std::fprintf(stderr, "vel-table: storing %zu submissions together: %s\n", group.size(),
                 error.what());
  }
  if (added.size() == group.size()) {
    for (size_t i = 0; i < group.size(); ++i) group[i].done(added[i]);
    return;
  }
  // The group failed as a whole: each on its own, so that one bad row costs
  // only its own submission.
  for (Waiting& w : group) {
    std::optional<Store::Added> one;
    try {
      one = store_.add(w.submission, w.tokenHash, w.now);
    } catch (const DatabaseError& error) {
      std::fprintf(stderr, "vel-table: storing a submission: %s\n", error.what());
    }
    w.done(one);
  }
}

}  // namespace vel::table
