// The keys a bot presses, each due on a frame, handed to the headless queue
// as script events and written as the lines of a replay script.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace vel {

class KeyWriter {
 public:
  void at(int64_t frame, bool down, uint32_t key) { scheduled_.push_back(Timed{frame, down, key}); }
  bool busy() const { return !scheduled_.empty(); }

  // Takes the keys due on `frame` in the order they were scheduled: returns
  // them as events and appends their script lines to `lines`. Keys due after
  // `lastFrame` are dropped.
  std::vector<ScriptEvent> take(int64_t frame, int64_t lastFrame, std::vector<std::string>& lines);

 private:
  struct Timed {
    int64_t frame;
    bool down;
    uint32_t key;
  };
  std::vector<Timed> scheduled_;
};

}  // namespace vel
