// Recording table games headless through the game's demo recorder.
#include "server/table_support.h"

#include <gtest/gtest.h>

#include "replay/demo.h"
#include "replay/session.h"
#include "support/test_support.h"

namespace vel::test {

std::string recordTableGame(const std::vector<std::string>& keyLines, int64_t lastFrame) {
  std::string script;
  for (const std::string& line : keyLines) script += line + "\n";
  std::vector<ScriptEvent> events;
  ScriptError error;
  EXPECT_TRUE(parseScript(script, events, error)) << error.line << ": " << error.message;

  // An empty folder for the saves: the game starts as on a fresh install.
  ScratchDir saves(false);
  HeadlessSession session;
  session.withoutDrawing();
  session.program->saveFolder = saves.path();
  DemoRecorder recorder;
  recorder.keepText = true;
  recorder.attach(*session.program);
  // The session drives the frames and tells the recorder.
  session.program->setFrameObserver(&session);
  session.onFrame = [&recorder](int64_t) { recorder.afterFrame(); };
  session.setScript(events, lastFrame);
  EXPECT_EQ(session.run(), 0);
  recorder.finish();
  return recorder.text;
}

std::vector<std::string> keyLinesOf(const std::string& demo) {
  Script script;
  ScriptError error;
  EXPECT_TRUE(parseScript(demo, script, error)) << error.line << ": " << error.message;
  std::vector<std::string> lines;
  for (const ScriptEvent& e : script.events) {
    std::string line = scriptLine(e);
    line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace vel::test
