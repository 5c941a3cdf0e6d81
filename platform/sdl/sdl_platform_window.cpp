// The window, its keyboard and the little the game asks of the desktop.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/bmp_decoder.h"
#include "platform/end_signals.h"
#include "platform/folder_lock.h"
#include "platform/keys.h"
#include "platform/sdl/sdl_platform_parts.h"

#if defined(SDL_VIDEO_DRIVER_WINDOWS) && !defined(NOMINMAX)
// Windows' own min and max macros would stand in for std::min and std::max.
#define NOMINMAX
#endif
#if defined(SDL_VIDEO_DRIVER_X11) || defined(SDL_VIDEO_DRIVER_WINDOWS)
#include <SDL_syswm.h>
#endif

namespace vel {
namespace {

template <typename Key>
struct KeyCode {
  Key key;
  uint32_t code;
};

// The code a table gives a key, or 0 when the table does not name it.
template <typename Key, size_t N>
constexpr uint32_t lookUp(const KeyCode<Key> (&table)[N], Key key) {
  for (const KeyCode<Key>& entry : table) {
    if (entry.key == key) return entry.code;
  }
  return 0;
}

// The desktop's codes for the keys SDL names by what they do or type; the
// punctuation keys by the character they carry (US positions).
constexpr KeyCode<SDL_Keycode> kByKey[] = {
    {SDLK_LEFT, vk::kLeft},     {SDLK_UP, vk::kUp},
    {SDLK_RIGHT, vk::kRight},   {SDLK_DOWN, vk::kDown},
    {SDLK_SPACE, vk::kSpace},   {SDLK_RETURN, vk::kEnter},
    {SDLK_RETURN2, vk::kEnter}, {SDLK_KP_ENTER, vk::kEnter},
    {SDLK_ESCAPE, vk::kEscape}, {SDLK_BACKSPACE, vk::kBack},
    {SDLK_TAB, vk::kTab},       {SDLK_LSHIFT, vk::kShift},
    {SDLK_RSHIFT, vk::kShift},  {SDLK_LCTRL, vk::kCtrl},
    {SDLK_RCTRL, vk::kCtrl},    {SDLK_LALT, vk::kAlt},
    {SDLK_RALT, vk::kAlt},      {SDLK_PAUSE, 0x13},
    {SDLK_CAPSLOCK, 0x14},      {SDLK_PAGEUP, 0x21},
    {SDLK_PAGEDOWN, 0x22},      {SDLK_END, 0x23},
    {SDLK_HOME, 0x24},          {SDLK_INSERT, 0x2D},
    {SDLK_DELETE, 0x2E},        {SDLK_KP_0, vk::kNumpad0},
    {SDLK_KP_MULTIPLY, 0x6A},   {SDLK_KP_PLUS, 0x6B},
    {SDLK_KP_MINUS, 0x6D},      {SDLK_KP_PERIOD, 0x6E},
    {SDLK_KP_DIVIDE, 0x6F},     {SDLK_NUMLOCKCLEAR, 0x90},
    {SDLK_SCROLLLOCK, 0x91},    {SDLK_SEMICOLON, 0xBA},
    {SDLK_EQUALS, 0xBB},        {SDLK_COMMA, 0xBC},
    {SDLK_MINUS, 0xBD},         {SDLK_PERIOD, 0xBE},
    {SDLK_SLASH, 0xBF},         {SDLK_BACKQUOTE, 0xC0},
    {SDLK_LEFTBRACKET, 0xDB},   {SDLK_BACKSLASH, 0xDC},
    {SDLK_RIGHTBRACKET, 0xDD},  {SDLK_QUOTE, 0xDE},
};

// A character key whose character is none of the above (a digit row that
// types symbols, a non-Latin layout): the code of the key at that place on
// a US keyboard, as the desktop gives it. Letters and digits 1 to 9 are
// ranges, handled apart.
constexpr KeyCode<SDL_Scancode> kByPosition[] = {
    {SDL_SCANCODE_0, vk::kDigit0},    {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_EQUALS, 0xBB},      {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_MINUS, 0xBD},       {SDL_SCANCODE_PERIOD, 0xBE},
    {SDL_SCANCODE_SLASH, 0xBF},       {SDL_SCANCODE_GRAVE, 0xC0},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB}, {SDL_SCANCODE_BACKSLASH, 0xDC},
    {SDL_SCANCODE_NONUSHASH, 0xDC},   {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {SDL_SCANCODE_APOSTROPHE, 0xDE},  {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
};

uint32_t keyByPosition(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return vk::kLetterA + static_cast<uint32_t>(scancode - SDL_SCANCODE_A);
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return vk::kDigit0 + 1 + static_cast<uint32_t>(scancode - SDL_SCANCODE_1);
  }
  return lookUp(kByPosition, scancode);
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

// The usable part of the window's desktop (without the desktop's bars).
bool usableBounds(SDL_Window* window, SDL_Rect& usable) {
  const int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
  return display >= 0 && SDL_GetDisplayUsableBounds(display, &usable) == 0 && usable.w > 0 &&
         usable.h > 0;
}

// Without a window manager nobody makes a full-screen window cover the
// screen; it keeps the size it had while SDL believes it is the desktop's.
// Giving it the desktop's place and size first makes both agree, with or
// without a window manager.
void coverDisplay(SDL_Window* window) {
  SDL_Rect bounds;
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return;
  SDL_SetWindowPosition(window, bounds.x, bounds.y);
  SDL_SetWindowSize(window, bounds.w, bounds.h);
}

// The clown fish in the title bar and the task switcher.
#if defined(_WIN32)
// Windows shows the program's own icon, drawn for every size it asks for:
// SDL gives the window class the first icon in the program's file.
void setWindowIcon(SDL_Window* /*window*/) {}
#else
// The picture lives with the game's data (the working directory once the
// data folder is found) or beside the program; the game runs just as well
// without it.
void setWindowIcon(SDL_Window* window) {
  // The working directory first, then the program's folder.
  BmpImageDecoder decoder;
  Image picture;
  if (failed(decoder.decode("vel-icon.bmp", picture))) {
    char* base = SDL_GetBasePath();
    if (base == nullptr) return;
    const std::string path = std::string(base) + "vel-icon.bmp";
    SDL_free(base);
    if (failed(decoder.decode(path.c_str(), picture))) return;
  }
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      picture.pixels.data(), picture.width, picture.height, 32,
      picture.width * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888);
  if (icon == nullptr) return;
  SDL_SetColorKey(icon, SDL_TRUE, SDL_MapRGB(icon->format, 0, 0, 0));
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}
#endif

// How long a window manager may take to answer a size the game set.
constexpr uint64_t kWindowManagerAnswerMs = 1000;
// How often the window's real size is compared with SDL's idea of it.
constexpr uint64_t kSizeCheckMs = 250;

// The window's size as the X server has it. A window manager that refuses a
// size the game asked for, or forces another without a word (as a tiling or
// single-window manager does), leaves SDL believing in the size it asked
// for, and the picture is placed for a window that is not there.
bool serverWindowSize(SDL_Window* window, int& width, int& height) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  XWindowAttributes attributes;
  if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0) {
    return false;
  }
  width = attributes.width;
  height = attributes.height;
  return true;
#else
  (void)window;
  (void)width;
  (void)height;
  return false;
#endif
}

// How many frames the picture may be held back after the game set the
// window's size. A window manager that keeps its own size without a word is
// found out by checkServerSize within about a third of a second.
constexpr int kFramesHeldForSize = 30;

}  // namespace

bool systemWindowSize(SDL_Window* window, int& width, int& height) {
#if defined(SDL_VIDEO_DRIVER_WINDOWS)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_WINDOWS) {
    RECT client;
    if (GetClientRect(info.info.win.window, &client) == 0) return false;
    width = client.right - client.left;
    height = client.bottom - client.top;
    return true;
  }
#endif
  return serverWindowSize(window, width, height);
}

int largestFactor(int width, int height) {
  return std::max(1, std::min(width / kScreenWidth, height / kScreenHeight));
}

PictureArea pictureArea(int outputWidth, int outputHeight) {
  const int w = std::max(outputWidth, 1);
  const int h = std::max(outputHeight, 1);
  if (w >= kScreenWidth && h >= kScreenHeight) {
    const int factor = largestFactor(w, h);
    const int pw = kScreenWidth * factor;
    const int ph = kScreenHeight * factor;
    return {(w - pw) / 2, (h - ph) / 2, pw, ph};
  }
  // 4:3, as wide as the output allows, else as high.
  int pw = w;
  int ph = w * kScreenHeight / kScreenWidth;
  if (ph > h) {
    ph = h;
    pw = h * kScreenWidth / kScreenHeight;
  }
  pw = std::max(pw, 1);
  ph = std::max(ph, 1);
  return {(w - pw) / 2, (h - ph) / 2, pw, ph};
}

int comfortableFactor(int usableWidth, int usableHeight) {
  // Room is left for the window's frame and title bar, and a little air.
  return largestFactor(usableWidth - 32, usableHeight - 64);
}

uint32_t virtualKeyFor(SDL_Keycode key, SDL_Scancode scancode) {
  if (key >= SDLK_a && key <= SDLK_z) return vk::kLetterA + static_cast<uint32_t>(key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return vk::kDigit0 + static_cast<uint32_t>(key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return vk::kF1 + static_cast<uint32_t>(key - SDLK_F1);
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
    return vk::kNumpad0 + 1 + static_cast<uint32_t>(key - SDLK_KP_1);
  }
  if (const uint32_t code = lookUp(kByKey, key); code != 0) return code;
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
  // picture is scaled by the largest whole factor that fits and centred on
  // black. Full screen keeps the desktop's mode.
  SDL_Rect usable{0, 0, kScreenWidth * 2, kScreenHeight * 2};
  const bool knowDesktop = usableBounds(nullptr, usable);
  // A factor asked for is held to what the desktop can show.
  int factor = screen_.askedScale > 0 ? screen_.askedScale
               : knowDesktop          ? comfortableFactor(usable.w, usable.h)
                                      : 1;
  if (knowDesktop) factor = std::min(factor, largestFactor(usable.w, usable.h));
  screen_.openedFactor = factor;
  screen_.lastWindowedFactor = screen_.fullScreen ? 0 : factor;
  // A full-screen window is made with the desktop's place and size, so that
  // it covers the screen even without a window manager (see coverDisplay).
  SDL_Rect place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * factor,
                 kScreenHeight * factor};
  SDL_Rect desktop;
  if (screen_.fullScreen && SDL_GetDisplayBounds(0, &desktop) == 0) place = desktop;
  screen_.window = SDL_CreateWindow(title != nullptr ? title : "", place.x, place.y, place.w,
                                    place.h, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (screen_.window == nullptr) {
    std::fprintf(stderr, "Vel: cannot create the window: %s\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // Smaller than the picture it would be cut. (The presenter sets it again
  // once the renderer is made: SDL makes the X window anew for OpenGL and
  // loses the size hints on the way.)
  SDL_SetWindowMinimumSize(screen_.window, kScreenWidth, kScreenHeight);
  sizeSetByUs();
  if (screen_.fullScreen) {
    if (SDL_SetWindowFullscreen(screen_.window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
      screen_.fullScreen = false;
    }
  }
  setWindowIcon(screen_.window);
  screen_.hidden = true;
  screen_.minimised = false;
  screen_.unfocused = false;
  screen_.renderReset = false;
  // Controllers are welcome but not needed: without the subsystem the game
  // plays from the keyboard.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    std::fprintf(stderr, "Vel: no gamepads: %s\n", SDL_GetError());
  }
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
  gamepads_.closeAll();
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (watching_) {
    SDL_DelEventWatch(watchRenderReset, &screen_);
    watching_ = false;
  }
  SDL_DestroyWindow(screen_.window);
  screen_.window = nullptr;
  screen_.hidden = true;
  screen_.minimised = false;
  screen_.unfocused = false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindows::sizeSetByUs() {
  screen_.sizeOursUntil = SDL_GetTicks64() + kWindowManagerAnswerMs;
  differingWidth_ = 0;
  differingHeight_ = 0;
}

void SdlWindows::checkServerSize() {
  SDL_Window* window = screen_.window;
  if (window == nullptr || screen_.fullScreen || screen_.hidden || screen_.minimised) return;
  const uint64_t now = SDL_GetTicks64();
  if (now - sizeCheckedAt_ < kSizeCheckMs) return;
  sizeCheckedAt_ = now;
  int realWidth = 0;
  int realHeight = 0;
  if (!serverWindowSize(window, realWidth, realHeight)) return;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window, &width, &height);
  if (realWidth == width && realHeight == height) {
    differingWidth_ = 0;
    differingHeight_ = 0;
    return;
  }
  // Only a difference that holds between two looks: a size the game just
  // asked for may not have reached the server yet.
  if (realWidth != differingWidth_ || realHeight != differingHeight_) {
    differingWidth_ = realWidth;
    differingHeight_ = realHeight;
    return;
  }
  // Telling SDL the size the window really has lets the renderer place the
  // picture in it; the request itself changes nothing on the server.
  differingWidth_ = 0;
  differingHeight_ = 0;
  SDL_SetWindowSize(window, realWidth, realHeight);
}

void SdlWindows::showWindow(bool shown) {
  if (screen_.window == nullptr) return;
  if (shown) {
    SDL_ShowWindow(screen_.window);
    SDL_RaiseWindow(screen_.window);
    sizeSetByUs();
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
    int factor = screen_.lastWindowedFactor > 0 ? screen_.lastWindowedFactor : screen_.openedFactor;
    // A desktop changed meanwhile may no longer hold the old size.
    SDL_Rect usable;
    if (usableBounds(window, usable)) {
      factor = std::min(std::max(factor, 1), largestFactor(usable.w, usable.h));
    }
    SDL_SetWindowSize(window, kScreenWidth * factor, kScreenHeight * factor);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    // Leaving full screen, SDL writes the window's size hints anew without
    // the minimum size.
    SDL_SetWindowMinimumSize(window, kScreenWidth, kScreenHeight);
    screen_.fullScreen = false;
    screen_.lastWindowedFactor = factor;
    sizeSetByUs();
    // Check the real size at once: a window manager that keeps the window
    // at the screen's size must not leave the picture misplaced.
    sizeCheckedAt_ = 0;
  } else {
    coverDisplay(window);
    if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
    screen_.fullScreen = true;
  }
  // The next frames would be placed for the size SDL now believes in, which
  // the window may not have yet.
  screen_.unsettledFrames = kFramesHeldForSize;
  screen_.resizedSinceSet = false;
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
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // The game waits while the player is elsewhere; what a controller
      // held is let go, as the keyboard's keys are.
      screen_.unfocused = true;
      gamepads_.releaseAll(queue);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      screen_.unfocused = false;
      break;
    case SDL_WINDOWEVENT_RESIZED:
      screen_.resizedSinceSet = true;
      // The player's resize is remembered as the window's factor; the window
      // manager's answer to a size the game set (a window kept at the
      // screen's size, a maximised one) is not a choice.
      if (!screen_.fullScreen && SDL_GetTicks64() >= screen_.sizeOursUntil &&
          (SDL_GetWindowFlags(screen_.window) & SDL_WINDOW_MAXIMIZED) == 0) {
        screen_.lastWindowedFactor = largestFactor(event.data1, event.data2);
      }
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
  if (comeForwardAsked()) {
    // Another start on the same save folder gave way to this game.
    if ((SDL_GetWindowFlags(screen_.window) & SDL_WINDOW_MINIMIZED) != 0) {
      SDL_RestoreWindow(screen_.window);
    }
    SDL_RaiseWindow(screen_.window);
  }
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
        gamepads_.handle(event, queue);
        break;
    }
  }
  checkServerSize();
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
  bool shown = false;
  // Before the window opens (a second game on the same saves, say) SDL shows a
  // box on the X server only through a video driver of its own, borrowed for
  // the box.
  const bool borrowed = SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && realDisplay()) {
    // The box waits for the player alone: SDL's way of telling the game to
    // end (a quit event) would never reach it, so SIGINT and SIGTERM end the
    // process while it is up.
    endOnSignals();
    shown = SDL_ShowSimpleMessageBox(icon, caption, text, owner) == 0;
    restoreSignals();
  }
  if (borrowed) SDL_QuitSubSystem(SDL_INIT_VIDEO);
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

bool showSdlMessageBox(std::string_view text, bool error) {
  // Before SDL is started it would go to the X server whatever driver was
  // asked for; a run told to draw nowhere (the tests) must not wait on a box.
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked != nullptr &&
      (SDL_strcasecmp(asked, "dummy") == 0 || SDL_strcasecmp(asked, "offscreen") == 0)) {
    return false;
  }
  const std::string message(text);
  return SDL_ShowSimpleMessageBox(error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION, "Vel",
                                  message.c_str(), nullptr) == 0;
}

}  // namespace vel
