// The bot's keys, queued for the headless platform and written as script
// lines.
#include "tools/bot/key_writer.h"

#include "replay/key_names.h"

namespace vel {

std::vector<ScriptEvent> KeyWriter::take(int64_t frame, int64_t lastFrame,
                                         std::vector<std::string>& lines) {
  std::vector<ScriptEvent> events;
  std::vector<Timed> later;
  for (const Timed& t : scheduled_) {
    if (t.frame != frame) {
      later.push_back(t);
      continue;
    }
    if (frame > lastFrame) continue;
    events.push_back(
        ScriptEvent{frame, t.down ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp, t.key});
    lines.push_back(std::to_string(frame) + (t.down ? " down " : " up ") + keyName(t.key));
  }
  scheduled_ = std::move(later);
  return events;
}

}  // namespace vel
