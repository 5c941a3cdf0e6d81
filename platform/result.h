// Result codes of the display and sound layers: zero or positive is success.
#pragma once
#include <cstdint>

namespace vel {

using Result = int32_t;

constexpr Result kOk = 0;
constexpr Result kFail = static_cast<Result>(0x80004005u);
constexpr Result kInvalidArg = static_cast<Result>(0x80070057u);
constexpr Result kOutOfMemory = static_cast<Result>(0x8007000Eu);
// The two display states the main loop acts on.
constexpr Result kExclusiveModeAlreadySet = static_cast<Result>(0x88760245u);
constexpr Result kWrongMode = static_cast<Result>(0x8876024Bu);
constexpr Result kSurfaceLost = static_cast<Result>(0x887601C2u);
constexpr Result kInvalidRect = static_cast<Result>(0x88760096u);
constexpr Result kNoDisplay = static_cast<Result>(0x887601A9u);
constexpr Result kNoSoundDevice = static_cast<Result>(0x88780078u);

constexpr bool failed(Result r) {
  return r < 0;
}

}  // namespace vel
