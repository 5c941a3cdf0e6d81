// Controllers: D-pad and left stick swim as the arrow keys do, A acts as
// Space, Start as Enter and Back as F5. The game hears key messages only, so
// it cannot tell a controller from the keyboard.
#include <SDL.h>

#include <algorithm>

#include "platform/keys.h"
#include "platform/sdl/sdl_platform_parts.h"

namespace vel {
namespace {

// Inputs 0 to 6 are buttons, 7 to 10 the stick's four directions.
constexpr int kStickLeft = 7;
constexpr int kStickRight = 8;
constexpr int kStickUp = 9;
constexpr int kStickDown = 10;

constexpr uint32_t kInputKeys[Gamepads::kInputs] = {
    vk::kUp, vk::kDown, vk::kLeft,  vk::kRight, vk::kSpace, vk::kEnter,
    vk::kF5, vk::kLeft, vk::kRight, vk::kUp,    vk::kDown,
};

int buttonInput(uint8_t button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return 0;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return 1;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return 2;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return 3;
    case SDL_CONTROLLER_BUTTON_A:
      return 4;
    case SDL_CONTROLLER_BUTTON_START:
      return 5;
    case SDL_CONTROLLER_BUTTON_BACK:
      return 6;
    default:
      return -1;
  }
}

// A stick direction counts from a good push and lets go near the middle;
// the gap keeps a stick resting at the edge from chattering.
constexpr int kPush = 16000;
constexpr int kRelease = 12000;

}  // namespace

Gamepads::Pad* Gamepads::find(SDL_JoystickID id) {
  for (Pad& pad : pads_) {
    if (pad.id == id) return &pad;
  }
  return nullptr;
}

void Gamepads::set(Pad& pad, int input, bool down, WindowSystem& queue) {
  if (pad.held[input] == down) return;
  pad.held[input] = down;
  const uint32_t key = kInputKeys[input];
  int& holders = holders_[key];
  if (down && ++holders == 1) queue.postKey(true, key);
  if (!down && holders > 0 && --holders == 0) queue.postKey(false, key);
}

bool Gamepads::handle(const SDL_Event& event, WindowSystem& queue) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // The added event carries the device index; the others the instance.
      SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
      if (controller == nullptr) return true;
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
      if (find(id) != nullptr) {
        SDL_GameControllerClose(controller);
        return true;
      }
      Pad pad;
      pad.controller = controller;
      pad.id = id;
      pads_.push_back(pad);
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      Pad* pad = find(event.cdevice.which);
      if (pad == nullptr) return true;
      for (int input = 0; input < kInputs; ++input) set(*pad, input, false, queue);
      SDL_GameControllerClose(pad->controller);
      pads_.erase(pads_.begin() + (pad - pads_.data()));
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad* pad = find(event.cbutton.which);
      const int input = buttonInput(event.cbutton.button);
      if (pad != nullptr && input >= 0) {
        set(*pad, input, event.type == SDL_CONTROLLERBUTTONDOWN, queue);
      }
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      Pad* pad = find(event.caxis.which);
      if (pad == nullptr) return true;
      const int value = event.caxis.value;
      int negative = -1;
      int positive = -1;
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        negative = kStickLeft;
        positive = kStickRight;
      } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        negative = kStickUp;
        positive = kStickDown;
      }
      if (negative < 0) return true;
      // Let go before pressing, so a stick flicked across the middle between
      // two reports never holds both ways at once.
      if (-value < kRelease) set(*pad, negative, false, queue);
      if (value < kRelease) set(*pad, positive, false, queue);
      if (-value >= kPush) set(*pad, negative, true, queue);
      if (value >= kPush) set(*pad, positive, true, queue);
      return true;
    }
    default:
      return false;
  }
}

void Gamepads::releaseAll(WindowSystem& queue) {
  for (Pad& pad : pads_) {
    for (int input = 0; input < kInputs; ++input) set(pad, input, false, queue);
  }
}

void Gamepads::closeAll() {
  for (Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
  pads_.clear();
  std::fill(std::begin(holders_), std::end(holders_), 0);
}

}  // namespace vel
