// Writing the art build's output files.
#pragma once
#include <string>

namespace vel::art {

// Writes the whole file or throws with the reason; a half-written file is
// removed, so it never passes for a finished one.
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace vel::art
