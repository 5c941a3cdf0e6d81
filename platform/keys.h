// Virtual-key codes, message numbers and command ids of the window layer.
#pragma once
#include <cstdint>

namespace vel {

namespace vk {
constexpr uint32_t kEnter = 0x0D;
constexpr uint32_t kShift = 0x10;
constexpr uint32_t kCtrl = 0x11;
constexpr uint32_t kAlt = 0x12;
constexpr uint32_t kEscape = 0x1B;
constexpr uint32_t kSpace = 0x20;
constexpr uint32_t kLeft = 0x25;
constexpr uint32_t kUp = 0x26;
constexpr uint32_t kRight = 0x27;
constexpr uint32_t kDown = 0x28;
constexpr uint32_t kBack = 0x08;
constexpr uint32_t kTab = 0x09;
// Each run of keys is named by its first code only, with the rest counted on from it: kLetterT is
// kLetterA + 19 (0x41 + 0x13 = 0x54), and kF5 is kF1 + 4.
constexpr uint32_t kDigit0 = 0x30;
constexpr uint32_t kLetterA = 0x41;
constexpr uint32_t kLetterT = 0x54;
constexpr uint32_t kNumpad0 = 0x60;
constexpr uint32_t kF1 = 0x70;
constexpr uint32_t kF5 = 0x74;
}  // namespace vk

namespace msg {
constexpr uint32_t kDestroy = 0x0002;
constexpr uint32_t kMove = 0x0003;
constexpr uint32_t kPaint = 0x000F;
constexpr uint32_t kClose = 0x0010;
constexpr uint32_t kQuit = 0x0012;
constexpr uint32_t kGetMinMaxInfo = 0x0024;
constexpr uint32_t kKeyDown = 0x0100;
constexpr uint32_t kKeyUp = 0x0101;
constexpr uint32_t kCommand = 0x0111;
}  // namespace msg

namespace cmd {
// This is a command id that shares a name with vk::kEscape, the key code 0x1B; the namespaces keep
// the two apart.
constexpr uint32_t kEscape = 1001;
constexpr uint32_t kNewGame = 40026;
constexpr uint32_t kPause = 40027;
constexpr uint32_t kSound = 40028;
constexpr uint32_t kEnd = 40029;
constexpr uint32_t kCtrlT = 40030;
}  // namespace cmd

// System metric indexes the game reads.
namespace metric {
// These are indexes passed to a metric query, not sizes in pixels.
constexpr int kScreenWidth = 0;
constexpr int kScreenHeight = 1;
constexpr int kCaptionHeight = 4;
constexpr int kFrameWidth = 32;
constexpr int kFrameHeight = 33;
constexpr int kMenuHeight = 15;
}  // namespace metric

// Menu check states.
constexpr uint32_t kMenuChecked = 8;
// Zero means no check mark.
constexpr uint32_t kMenuUnchecked = 0;

// Message box flags.
constexpr uint32_t kBoxOk = 0;
// The box flags are combined with OR, e.g. kBoxIconError | kBoxSetForeground gives 0x10010;
// kBoxOk, being zero, adds nothing.
constexpr uint32_t kBoxIconError = 0x10;
constexpr uint32_t kBoxSetForeground = 0x10000;

}  // namespace vel
