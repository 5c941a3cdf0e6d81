// The window, its keyboard and the little the game asks of the desktop.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/bmp_decoder.h"
#include "platform/keys.h"
#include "platform/sdl/sdl_platform_parts.h"

namespace vel {
namespace {

// The desktop's codes for the punctuation keys, by the character they carry
// (US positions).
uint32_t punctuationKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_SEMICOLON:
      return 0xBA;
    case SDLK_EQUALS:
      return 0xBB;
    case SDLK_COMMA:
      return 0xBC;
    case SDLK_MINUS:
      return 0xBD;
    case SDLK_PERIOD:
      return 0xBE;
    case SDLK_SLASH:
      return 0xBF;
    case SDLK_BACKQUOTE:
      return 0xC0;
    case SDLK_LEFTBRACKET:
      return 0xDB;
    case SDLK_BACKSLASH:
      return 0xDC;
    case SDLK_RIGHTBRACKET:
      return 0xDD;
    case SDLK_QUOTE:
      return 0xDE;
    default:
      return 0;
  }
}

uint32_t specialKey(SDL_Keycode key) {
  if (key >= SDLK_F1 && key <= SDLK_F12) return vk::kF1 + static_cast<uint32_t>(key - SDLK_F1);
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
    return vk::kNumpad0 + 1 + static_cast<uint32_t>(key - SDLK_KP_1);
  }
  switch (key) {
    case SDLK_LEFT:
      return vk::kLeft;
    case SDLK_UP:
      return vk::kUp;
    case SDLK_RIGHT:
      return vk::kRight;
    case SDLK_DOWN:
      return vk::kDown;
    case SDLK_SPACE:
      return vk::kSpace;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
      return vk::kEnter;
    case SDLK_ESCAPE:
      return vk::kEscape;
    case SDLK_BACKSPACE:
      return vk::kBack;
    case SDLK_TAB:
      return vk::kTab;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return vk::kShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return vk::kCtrl;
    case SDLK_LALT:
    case SDLK_RALT:
      return vk::kAlt;
    case SDLK_PAUSE:
      return 0x13;
    case SDLK_CAPSLOCK:
      return 0x14;
    case SDLK_PAGEUP:
      return 0x21;
    case SDLK_PAGEDOWN:
      return 0x22;
    case SDLK_END:
      return 0x23;
    case SDLK_HOME:
      return 0x24;
    case SDLK_INSERT:
      return 0x2D;
    case SDLK_DELETE:
      return 0x2E;
    case SDLK_KP_0:
      return vk::kNumpad0;
    case SDLK_KP_MULTIPLY:
      return 0x6A;
    case SDLK_KP_PLUS:
      return 0x6B;
    case SDLK_KP_MINUS:
      return 0x6D;
    case SDLK_KP_PERIOD:
      return 0x6E;
    case SDLK_KP_DIVIDE:
      return 0x6F;
    case SDLK_NUMLOCKCLEAR:
      return 0x90;
    case SDLK_SCROLLLOCK:
      return 0x91;
    default:
      return 0;
  }
}

// A character key whose character is none of the above (a digit row that
// types symbols, a non-Latin layout): the code of the key at that place on
// a US keyboard, as the desktop gives it.
uint32_t keyByPosition(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return vk::kLetterA + static_cast<uint32_t>(scancode - SDL_SCANCODE_A);
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return vk::kDigit0 + 1 + static_cast<uint32_t>(scancode - SDL_SCANCODE_1);
  }
  switch (scancode) {
    case SDL_SCANCODE_0:
      return vk::kDigit0;
    case SDL_SCANCODE_SEMICOLON:
      return 0xBA;
    case SDL_SCANCODE_EQUALS:
      return 0xBB;
    case SDL_SCANCODE_COMMA:
      return 0xBC;
    case SDL_SCANCODE_MINUS:
      return 0xBD;
    case SDL_SCANCODE_PERIOD:
      return 0xBE;
    case SDL_SCANCODE_SLASH:
      return 0xBF;
    case SDL_SCANCODE_GRAVE:
      return 0xC0;
    case SDL_SCANCODE_LEFTBRACKET:
      return 0xDB;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
      return 0xDC;
    case SDL_SCANCODE_RIGHTBRACKET:
      return 0xDD;
    case SDL_SCANCODE_APOSTROPHE:
      return 0xDE;
    case SDL_SCANCODE_NONUSBACKSLASH:
      return 0xE2;
    default:
      return 0;
  }
}

// False for SDL's drivers that show nothing (the test runs' dummy driver,
// and the one SDL picks by itself when there is no display at all).
bool realDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver == nullptr ||
         (std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0);
}

bool isEnter(SDL_Keycode key) {
  return key == SDLK_RETURN || key == SDLK_KP_ENTER;
}

int SDLCALL watchRenderReset(void* userData, SDL_Event* event) {
  if (event->type == SDL_RENDER_DEVICE_RESET || event->type == SDL_RENDER_TARGETS_RESET) {
    static_cast<SdlScreen*>(userData)->renderReset = true;
  }
  return 1;
}

// The desktop size the window may use when it is not full screen.
int windowedFactor(SDL_Window* window) {
  SDL_Rect usable;
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) return kWindowedFactor;
  int factor = kWindowedFactor;
  while (factor > 1 && (kScreenWidth * factor > usable.w || kScreenHeight * factor > usable.h)) {
    --factor;
  }
  return factor;
}

// The clown fish in the title bar and the task switcher. The picture lives
// beside the program, so it is found wherever the game is started from; the
// game runs just as well without it.
void setWindowIcon(SDL_Window* window) {
  char* base = SDL_GetBasePath();
  if (base == nullptr) return;
  const std::string path = std::string(base) + "vel-icon.bmp";
  SDL_free(base);
  BmpImageDecoder decoder;
  Image picture;
  if (failed(decoder.decode(path.c_str(), picture))) return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      picture.pixels.data(), picture.width, picture.height, 32,
      picture.width * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888);
  if (icon == nullptr) return;
  SDL_SetColorKey(icon, SDL_TRUE, SDL_MapRGB(icon->format, 0, 0, 0));
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace

uint32_t virtualKeyFor(SDL_Keycode key, SDL_Scancode scancode) {
  if (key >= SDLK_a && key <= SDLK_z) return vk::kLetterA + static_cast<uint32_t>(key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return vk::kDigit0 + static_cast<uint32_t>(key - SDLK_0);
  if (const uint32_t code = specialKey(key); code != 0) return code;
  if (const uint32_t code = punctuationKey(key); code != 0) return code;
  // Keys without a character of their own (SDL marks them with the scancode
  // bit) and not named above stay unknown.
  if ((key & SDLK_SCANCODE_MASK) != 0) return 0;
  return keyByPosition(scancode);
}

bool SdlWindows::createWindow(const char* title, int /*width*/, int /*height*/) {
  if (screen_.window != nullptr) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "Vel: no display to open a window on: %s\n", SDL_GetError());
    return false;
  }
  // With no display SDL quietly falls back to a driver that shows nothing;
  // the game would then run unseen. Only take such a driver when asked for.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (!realDisplay() && (asked == nullptr || *asked == '\0')) {
    std::fprintf(stderr, "Vel: no display to open a window on (is DISPLAY set?)\n");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // The window is the display: the owner window's size does not matter, the
  // picture is scaled to fill the screen. Full screen keeps the desktop's
  // mode; the windowed size is used after Alt+Enter.
  screen_.window = SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, kScreenWidth * kWindowedFactor,
                                    kScreenHeight * kWindowedFactor,
                                    SDL_WINDOW_HIDDEN | SDL_WINDOW_FULLSCREEN_DESKTOP);
  if (screen_.window == nullptr) {
    std::fprintf(stderr, "Vel: cannot create the window: %s\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  setWindowIcon(screen_.window);
  screen_.fullScreen = true;
  screen_.hidden = true;
  screen_.minimised = false;
  screen_.renderReset = false;
  SDL_AddEventWatch(watchRenderReset, &screen_);
  watching_ = true;
  // No text input: keys are all the game reads.
  SDL_StopTextInput();
  return true;
}

void SdlWindows::destroyWindow() {
  if (screen_.window == nullptr) return;
  // The renderer belongs to the window; it must go before the window does.
  presenter_.close();
  if (watching_) {
    SDL_DelEventWatch(watchRenderReset, &screen_);
    watching_ = false;
  }
  SDL_DestroyWindow(screen_.window);
  screen_.window = nullptr;
  screen_.hidden = true;
  screen_.minimised = false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindows::showWindow(bool shown) {
  if (screen_.window == nullptr) return;
  if (shown) {
    SDL_ShowWindow(screen_.window);
    SDL_RaiseWindow(screen_.window);
  } else {
    SDL_HideWindow(screen_.window);
  }
  screen_.hidden = !shown;
}

void SdlWindows::moveWindow(int, int, int, int) {
  // The owner window is the display itself, placed by full screen or
  // centred when windowed; where the game would put it does not matter.
}

void SdlWindows::toggleFullScreen() {
  SDL_Window* window = screen_.window;
  if (window == nullptr) return;
  if (screen_.fullScreen) {
    if (SDL_SetWindowFullscreen(window, 0) != 0) return;
    const int factor = windowedFactor(window);
    SDL_SetWindowSize(window, kScreenWidth * factor, kScreenHeight * factor);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    screen_.fullScreen = false;
  } else {
    if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
    screen_.fullScreen = true;
  }
  presenter_.fullScreenChanged();
}

void SdlWindows::onWindowEvent(const SDL_WindowEvent& event, WindowSystem& queue) {
  if (screen_.window == nullptr || event.windowID != SDL_GetWindowID(screen_.window)) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
      screen_.minimised = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      screen_.minimised = false;
      break;
    case SDL_WINDOWEVENT_HIDDEN:
      screen_.hidden = true;
      break;
    case SDL_WINDOWEVENT_SHOWN:
      screen_.hidden = false;
      break;
    case SDL_WINDOWEVENT_CLOSE:
      queue.postMessage(msg::kClose, 0, 0);
      break;
    default:
      break;
  }
}

void SdlWindows::onKey(const SDL_KeyboardEvent& event, WindowSystem& queue) {
  const bool down = event.type == SDL_KEYDOWN;
  const SDL_Keycode key = event.keysym.sym;
  if (isEnter(key)) {
    if (down && (event.keysym.mod & KMOD_ALT) != 0) {
      if (event.repeat == 0) toggleFullScreen();
      swallowEnterUp_ = true;
      return;
    }
    if (!down && swallowEnterUp_) {
      swallowEnterUp_ = false;
      return;
    }
  }
  const uint32_t code = virtualKeyFor(key, event.keysym.scancode);
  if (code != 0) queue.postKey(down, code);
}

void SdlWindows::pumpInput(WindowSystem& queue) {
  if (screen_.window == nullptr) return;
  SDL_Event event;
  bool closePosted = false;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        onKey(event.key, queue);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          // Closing the last window also brings SDL_QUIT; one close will do.
          if (closePosted) break;
          closePosted = true;
        }
        onWindowEvent(event.window, queue);
        break;
      case SDL_QUIT:
        if (!closePosted) queue.postMessage(msg::kClose, 0, 0);
        closePosted = true;
        break;
      default:
        // Render resets are caught by the event watch as they happen.
        break;
    }
  }
}

void SdlWindows::messageBox(const char* text, const char* caption, uint32_t flags) {
  if (text == nullptr) text = "";
  if (caption == nullptr) caption = "";
  // SDL would try a box on the X server even under the dummy driver, and
  // such a box blocks a test run; without a real display the text goes to
  // standard error.
  const Uint32 icon =
      (flags & kBoxIconError) != 0 ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  // A hidden owner would keep the box from showing on some desktops.
  SDL_Window* owner = screen_.window != nullptr && !screen_.hidden ? screen_.window : nullptr;
  const bool shown = (SDL_WasInit(SDL_INIT_VIDEO) == 0 || realDisplay()) &&
                     SDL_ShowSimpleMessageBox(icon, caption, text, owner) == 0;
  if (shown) return;
  std::fprintf(stderr, "%s: %s\n", caption, text);
}

void SdlWindows::sleep(uint32_t milliseconds) {
  SDL_Delay(milliseconds);
}

int SdlWindows::systemMetric(int index) const {
  switch (index) {
    case metric::kScreenWidth:
    case metric::kScreenHeight: {
      SDL_DisplayMode mode;
      const int display = screen_.window != nullptr ? SDL_GetWindowDisplayIndex(screen_.window) : 0;
      if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || display < 0 ||
          SDL_GetDesktopDisplayMode(display, &mode) != 0 || mode.w <= 0 || mode.h <= 0) {
        return index == metric::kScreenWidth ? kScreenWidth : kScreenHeight;
      }
      return index == metric::kScreenWidth ? mode.w : mode.h;
    }
    default:
      return windowFrameMetric(index);
  }
}

}  // namespace vel
