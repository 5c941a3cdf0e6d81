#include "app/headless_run.h"

#include <gtest/gtest.h>

#include "tools/replay/replay.h"

namespace vel::test {

int HeadlessRun::run(const std::string& script, int64_t lastFrame) {
  std::vector<ScriptEvent> events;
  ScriptError error;
  EXPECT_TRUE(parseScript(script, events, error)) << error.line << ": " << error.message;
  windows.setScript(events, lastFrame);
  Platform platform{windows, presenter, images, sound};
  program = std::make_unique<Program>(platform);
  program->setFrameObserver(this);
  program->saveFolder = saveFolder;
  program->savesKept = savesKept;
  program->dataFolder = dataFolder;
  if (soundOff) program->soundBank.soundOn = 0;
  return program->run(1);
}

}  // namespace vel::test
