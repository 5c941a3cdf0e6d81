// The game on the desktop: SDL2 behind our own platform interfaces.
#include <memory>

#include "app/program.h"
#include "platform/sdl/sdl_platform.h"

int main() {
  vel::SdlPlatform sdl;
  vel::Platform platform{sdl.windows(), sdl.presenter(), sdl.images(), sdl.sound()};
  auto program = std::make_unique<vel::Program>(platform);
  const int exitCode = program->run(1);
  program.reset();
  return exitCode;
}
