// Standard output as a plain byte stream on every system.
#pragma once

namespace vel {

// Windows opens standard output in text mode, which writes every "\n" as
// "\r\n"; a trace written there would differ from the same trace on Linux.
// Call before anything is written. Returns false if the mode could not be set.
bool makeStandardOutputBinary();

}  // namespace vel
