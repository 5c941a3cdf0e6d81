// Reads and parses one script or demo as vel-replay does before it runs
// anything, and says what it held; bench/script_memory.sh runs it under
// /usr/bin/time -v to measure the memory that takes.
#include <cstdio>
#include <string>

#include "replay/demo.h"
#include "replay/script.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vel-script-memory SCRIPT|DEMO\n");
    return 2;
  }
  std::string text;
  std::string why;
  if (!vel::readScriptText(argv[1], text, why)) {
    std::fprintf(stderr, "vel-script-memory: %s\n", why.c_str());
    return 2;
  }
  vel::Script script;
  vel::ScriptError error;
  const bool parsed = vel::parseScript(text, script, error);
  std::printf(
      "%zu bytes, %zu events, %zu check lines: %s\n", text.size(), script.events.size(),
      script.demo.checks.size(),
      parsed ? "parsed" : ("line " + std::to_string(error.line) + ": " + error.message).c_str());
  return 0;
}
