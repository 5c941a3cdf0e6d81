// Writing bytes to standard output unchanged, on every system.
#include "platform/standard_output.h"

#include <cstdio>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace vel {

bool makeStandardOutputBinary() {
#if defined(_WIN32)
  return _setmode(_fileno(stdout), _O_BINARY) != -1;
#else
  return true;
#endif
}

}  // namespace vel
