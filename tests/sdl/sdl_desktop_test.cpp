// The desktop's own parts under SDL's dummy drivers: the player's folder,
// controllers and the window's factors.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "platform/sdl/sdl_platform_parts.h"
#include "support/test_support.h"

namespace vel {
namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

TEST(SdlFolders, ThePlayersFolderFollowsTheDataHomeRules) {
  test::ScratchDir root(false);
  test::WorkingDir inside(root.path());
  const std::string home = (root / "home").string();
  const std::string dataHome = (root / "xdg").string();
  const std::filesystem::path fallback = root / "home" / ".local" / "share" / "vel";
  struct Case {
    const char* dataHome;
    std::filesystem::path expected;
  };
  // An empty or relative XDG_DATA_HOME is ignored: a relative one would land
  // in whatever folder the game was started from.
  const Case cases[] = {
      {dataHome.c_str(), root / "xdg" / "vel"},
      {nullptr, fallback},
      {"", fallback},
      {"rel/data", fallback},
      {"./xdg", fallback},
  };
  for (const Case& c : cases) {
    const char* shown = c.dataHome != nullptr ? c.dataHome : "unset";
    ScopedEnv homeVar("HOME", home.c_str());
    ScopedEnv dataVar("XDG_DATA_HOME", c.dataHome);
    SdlFolders folders;
    const std::filesystem::path got = folders.userDataFolder();
    EXPECT_EQ(got, c.expected) << shown;
    // Created on first use, private to the player, ready for the saves.
    EXPECT_TRUE(std::filesystem::is_directory(c.expected)) << shown;
    EXPECT_EQ(std::filesystem::status(c.expected).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all)
        << shown;
  }
  EXPECT_FALSE(std::filesystem::exists(root / "rel")) << "a folder made in the working directory";
  EXPECT_FALSE(std::filesystem::exists(root / "vel")) << "a folder made in the working directory";
  // Two players, two homes: two folders.
  ScopedEnv dataVar("XDG_DATA_HOME", nullptr);
  ScopedEnv otherHome("HOME", (root / "other").string().c_str());
  EXPECT_EQ(SdlFolders().userDataFolder(), root / "other" / ".local" / "share" / "vel");
}

TEST(SdlFolders, TheProgramFolderIsTheTestsOwn) {
  const std::filesystem::path folder = SdlFolders().programFolder();
  EXPECT_TRUE(std::filesystem::exists(folder / "vel_sdl_tests")) << folder;
}

TEST(SdlWindowFactors, LargestAndComfortable) {
  struct Case {
    int width;
    int height;
    int largest;
    int comfortable;
  };
  const Case cases[] = {
      // A full-HD desktop with a panel takes the window at twice the size,
      // title bar included; a desktop just the picture's double does not.
      {1920, 1050, 2, 2}, {1280, 960, 2, 1},  {1280, 1024, 2, 1},
      {1366, 738, 1, 1},  {3840, 2130, 4, 4}, {2560, 1410, 2, 2},
      {640, 480, 1, 1},   {500, 400, 1, 1},   {0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(largestFactor(c.width, c.height), c.largest) << c.width << "x" << c.height;
    EXPECT_EQ(comfortableFactor(c.width, c.height), c.comfortable) << c.width << "x" << c.height;
  }
}

TEST(SdlWindowFactors, ThePictureIsCentredAndNeverCut) {
  struct Case {
    int width;
    int height;
    PictureArea area;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},
      {1280, 1024, {0, 32, 1280, 960}},
      {1280, 960, {0, 0, 1280, 960}},
      {1279, 960, {319, 240, 640, 480}},
      {1920, 1080, {320, 60, 1280, 960}},
      // Smaller than the picture: shrunk to fit, its shape kept, centred.
      {400, 300, {0, 0, 400, 300}},
      {320, 480, {0, 120, 320, 240}},
      {640, 240, {160, 0, 320, 240}},
      {639, 480, {0, 0, 639, 479}},
      {1, 1, {0, 0, 1, 1}},
      {0, 0, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    const PictureArea got = pictureArea(c.width, c.height);
    EXPECT_EQ(got, c.area) << c.width << "x" << c.height << ": " << got.x << "," << got.y << " "
                           << got.width << "x" << got.height;
    // Never outside the output.
    EXPECT_LE(got.x + got.width, std::max(c.width, 1));
    EXPECT_LE(got.y + got.height, std::max(c.height, 1));
  }
}

class SdlGamepad : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dummy video driver gives no window the keyboard focus, without
    // which SDL holds controller events back.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_TRUE(windows.registerClass("vel", procedure));
    ASSERT_TRUE(windows.createWindow("vel", "Vel", 648, 526));
    windows.showWindow(1);
  }
  void TearDown() override {
    if (joystick != nullptr) SDL_JoystickClose(joystick);
    if (device >= 0) SDL_JoystickDetachVirtual(device);
    windows.destroyWindow();
    SDL_Quit();
  }

  // Plugs a virtual controller in and lets the window see it.
  void plugIn() {
    device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(device)) << SDL_GetError();
  }

  // The key messages that came out of the queue, as "+code" and "-code".
  std::string drain() {
    std::string seen;
    Message m;
    // Everything queued comes before the paint message of an idle queue.
    while (windows.peekMessage(m) && m.id != msg::kPaint) {
      windows.getMessage(m);
      if (m.id == msg::kKeyDown || m.id == msg::kKeyUp) {
        seen += (m.id == msg::kKeyDown ? "+" : "-") + std::to_string(m.wParam) + " ";
      }
    }
    return seen;
  }

  void button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
  }
  void axis(SDL_GameControllerAxis a, int value) {
    SDL_JoystickSetVirtualAxis(joystick, a, static_cast<Sint16>(value));
  }

  SdlScreen screen;
  SdlPresenter presenter{screen};
  SdlWindows backend{screen, presenter};
  WindowSystem windows{backend};
  struct Procedure : WindowProcedure {
    int64_t handle(uint32_t, uint64_t, int64_t) override { return 0; }
  } procedure;
  int device = -1;
  SDL_Joystick* joystick = nullptr;
};

std::string keys(std::initializer_list<std::pair<char, uint32_t>> list) {
  std::string out;
  for (const auto& [sign, code] : list) out += sign + std::to_string(code) + " ";
  return out;
}

TEST_F(SdlGamepad, ButtonsAndStickBecomeTheGamesKeys) {
  ASSERT_NO_FATAL_FAILURE(plugIn());
  drain();
  struct Step {
    std::function<void()> act;
    std::string expected;
  };
  const Step steps[] = {
      {[&] { button(SDL_CONTROLLER_BUTTON_A, true); }, keys({{'+', vk::kSpace}})},
      {[&] { button(SDL_CONTROLLER_BUTTON_A, false); }, keys({{'-', vk::kSpace}})},
      {[&] { button(SDL_CONTROLLER_BUTTON_START, true); }, keys({{'+', vk::kEnter}})},
      {[&] { button(SDL_CONTROLLER_BUTTON_START, false); }, keys({{'-', vk::kEnter}})},
      {[&] { button(SDL_CONTROLLER_BUTTON_BACK, true); }, keys({{'+', vk::kF5}})},
      {[&] { button(SDL_CONTROLLER_BUTTON_BACK, false); }, keys({{'-', vk::kF5}})},
      {[&] { button(SDL_CONTROLLER_BUTTON_DPAD_UP, true); }, keys({{'+', vk::kUp}})},
      {[&] { button(SDL_CONTROLLER_BUTTON_DPAD_UP, false); }, keys({{'-', vk::kUp}})},
      {[&] { button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true); }, keys({{'+', vk::kDown}})},
      {[&] { button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false); }, keys({{'-', vk::kDown}})},
      {[&] { button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true); }, keys({{'+', vk::kLeft}})},
      {[&] { button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false); }, keys({{'-', vk::kLeft}})},
      {[&] { button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true); }, keys({{'+', vk::kRight}})},
      {[&] { button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false); }, keys({{'-', vk::kRight}})},
      // Other buttons mean nothing.
      {[&] { button(SDL_CONTROLLER_BUTTON_B, true); }, ""},
      // The stick: a small push is nothing, a good one a key, held until it
      // comes back near the middle.
      {[&] { axis(SDL_CONTROLLER_AXIS_LEFTX, 8000); }, ""},
      {[&] { axis(SDL_CONTROLLER_AXIS_LEFTX, 30000); }, keys({{'+', vk::kRight}})},
      {[&] { axis(SDL_CONTROLLER_AXIS_LEFTX, 14000); }, ""},
      {[&] { axis(SDL_CONTROLLER_AXIS_LEFTX, -30000); },
       keys({{'-', vk::kRight}, {'+', vk::kLeft}})},
      {[&] { axis(SDL_CONTROLLER_AXIS_LEFTX, 0); }, keys({{'-', vk::kLeft}})},
      {[&] { axis(SDL_CONTROLLER_AXIS_LEFTY, 32767); }, keys({{'+', vk::kDown}})},
      // The same way on the D-pad too: still one key, let go when both are.
      {[&] { button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true); }, ""},
      {[&] { axis(SDL_CONTROLLER_AXIS_LEFTY, 0); }, ""},
      {[&] { button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false); }, keys({{'-', vk::kDown}})},
      // The right stick is not for swimming.
      {[&] { axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767); }, ""},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i].act();
    EXPECT_EQ(drain(), steps[i].expected) << "step " << i;
  }
}

TEST_F(SdlGamepad, UnpluggingAHeldControllerLetsGoOfItsKeys) {
  ASSERT_NO_FATAL_FAILURE(plugIn());
  drain();
  button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  EXPECT_EQ(drain(), keys({{'+', vk::kLeft}}));
  SDL_JoystickClose(joystick);
  joystick = nullptr;
  ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
  device = -1;
  EXPECT_EQ(drain(), keys({{'-', vk::kLeft}}));
  // Plugged in again, it works as before.
  ASSERT_NO_FATAL_FAILURE(plugIn());
  drain();
  button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_EQ(drain(), keys({{'+', vk::kSpace}}));
}

TEST_F(SdlGamepad, LosingFocusPausesAndLetsGoOfHeldKeys) {
  ASSERT_NO_FATAL_FAILURE(plugIn());
  drain();
  button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  EXPECT_EQ(drain(), keys({{'+', vk::kRight}}));
  Message m;
  ASSERT_TRUE(windows.peekMessage(m));
  EXPECT_EQ(m.id, msg::kPaint);  // frames come while the window has the focus

  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.windowID = SDL_GetWindowID(screen.window);
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  ASSERT_EQ(SDL_PushEvent(&focus), 1);
  EXPECT_EQ(drain(), keys({{'-', vk::kRight}}));
  EXPECT_FALSE(windows.peekMessage(m));  // no paint: the game waits
  EXPECT_EQ(presenter.testCooperativeLevel(), kExclusiveModeAlreadySet);

  focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  ASSERT_EQ(SDL_PushEvent(&focus), 1);
  ASSERT_TRUE(windows.peekMessage(m));
  EXPECT_EQ(m.id, msg::kPaint);
}

}  // namespace
}  // namespace vel
