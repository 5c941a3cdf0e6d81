// The headless session in a scratch folder that the app tests drive.
#include "app/headless_run.h"

#include <gtest/gtest.h>

#include "replay/script.h"

namespace vel::test {

int HeadlessRun::run(const std::string& script, int64_t lastFrame) {
  std::vector<ScriptEvent> events;
  ScriptError error;
  EXPECT_TRUE(parseScript(script, events, error)) << error.line << ": " << error.message;
  setScript(events, lastFrame);
  program->saveFolder = saveFolder;
  program->savesKept = savesKept;
  program->dataFolder = dataFolder;
  if (soundOff) program->soundBank.soundOn = 0;
  if (poke) onFrame = [this](int64_t frame) { poke(frame, world()); };
  return HeadlessSession::run();
}

}  // namespace vel::test
