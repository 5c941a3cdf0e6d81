// The desktop backend under SDL's dummy drivers: key translation, the mixer
// with one channel per effect, and the window and queue working together.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/sdl/sdl_platform_parts.h"
#include "support/test_support.h"

namespace vel {
namespace {

TEST(SdlKeys, KeysBecomeTheClassicVirtualKeyCodes) {
  struct Case {
    SDL_Keycode key;
    SDL_Scancode scancode;
    uint32_t code;
  };
  const Case cases[] = {
      {SDLK_LEFT, SDL_SCANCODE_LEFT, vk::kLeft},
      {SDLK_UP, SDL_SCANCODE_UP, vk::kUp},
      {SDLK_RIGHT, SDL_SCANCODE_RIGHT, vk::kRight},
      {SDLK_DOWN, SDL_SCANCODE_DOWN, vk::kDown},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, vk::kSpace},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, vk::kEnter},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, vk::kEnter},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, vk::kEscape},
      {SDLK_F5, SDL_SCANCODE_F5, vk::kF5},
      {SDLK_F12, SDL_SCANCODE_F12, 0x7B},
      {SDLK_LCTRL, SDL_SCANCODE_LCTRL, vk::kCtrl},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, vk::kCtrl},
      {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, vk::kShift},
      {SDLK_a, SDL_SCANCODE_A, 0x41},
      {SDLK_z, SDL_SCANCODE_Z, 0x5A},
      {SDLK_0, SDL_SCANCODE_0, 0x30},
      {SDLK_9, SDL_SCANCODE_9, 0x39},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, 0x60},
      {SDLK_KP_9, SDL_SCANCODE_KP_9, 0x69},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0x08},
      {SDLK_COMMA, SDL_SCANCODE_COMMA, 0xBC},
      // A layout whose key has no Latin letter falls back to the key's place.
      {0x0444, SDL_SCANCODE_A, 0x41},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(virtualKeyFor(c.key, c.scancode), c.code) << SDL_GetKeyName(c.key);
  }
}

class SdlSound : public ::testing::Test {
 protected:
  test::ScratchDir dir;
  test::WorkingDir work{dir.path()};
  SdlPlatform platform;
};

TEST_F(SdlSound, EachClipPlaysOnItsOwnChannelAndRestartsFromTheBeginning) {
  SoundDevice& device = platform.sound();
  ASSERT_GE(device.initialize(2, 2, 22050, 16), 0);
  int frequency = 0;
  Uint16 format = 0;
  int channels = 0;
  ASSERT_NE(Mix_QuerySpec(&frequency, &format, &channels), 0);
  EXPECT_EQ(frequency, 22050);
  EXPECT_EQ(format, AUDIO_S16SYS);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(Mix_AllocateChannels(-1), 10);

  std::unique_ptr<SoundClip> first;
  std::unique_ptr<SoundClip> second;
  ASSERT_GE(device.createClip(first, "Sounds/Bells.wav", 0, 1), 0);
  ASSERT_GE(device.createClip(second, "Sounds/Juhu.wav", 0, 1), 0);
  first->play(0, 0);
  second->play(0, 0);
  EXPECT_TRUE(first->isPlaying());
  EXPECT_EQ(Mix_Playing(0), 1);
  EXPECT_EQ(Mix_Playing(1), 1);
  first->stop();
  EXPECT_FALSE(first->isPlaying());
  EXPECT_TRUE(second->isPlaying());

  std::unique_ptr<SoundClip> kept = std::move(second);
  EXPECT_LT(device.createClip(second, "Sounds/missing.wav", 0, 1), 0);
  EXPECT_EQ(second, nullptr);  // a failed load leaves the slot as it was
  first.reset();
  kept.reset();
  device.release();
}

TEST_F(SdlSound, NothingLoadsBeforeTheDeviceIsOpen) {
  std::unique_ptr<SoundClip> clip;
  EXPECT_LT(platform.sound().createClip(clip, "Sounds/Ei.wav", 0, 1), 0);
  EXPECT_EQ(clip, nullptr);
}

TEST_F(SdlSound, ASoundThatIsNotARegularFileFailsWithoutBlocking) {
  ASSERT_GE(platform.sound().initialize(2, 2, 22050, 16), 0);
  test::makeFifo(dir / "Sounds/Ei.wav");
  std::filesystem::remove(dir / "Sounds/Pock.wav");
  std::filesystem::create_directory(dir / "Sounds/Pock.wav");
  test::HangGuard guard(20);
  for (const char* file : {"Sounds/Ei.wav", "Sounds/Pock.wav"}) {
    std::unique_ptr<SoundClip> clip;
    EXPECT_LT(platform.sound().createClip(clip, file, 0, 1), 0) << file;
    EXPECT_EQ(clip, nullptr) << file;
  }
}

TEST(SdlWindow, TheWindowFeedsKeysAndCloseRequestsIntoTheQueue) {
  SdlPlatform platform;
  WindowSystem windows(platform.windows());
  struct Procedure : WindowProcedure {
    int64_t handle(uint32_t, uint64_t, int64_t) override { return 0; }
  } procedure;
  ASSERT_TRUE(windows.registerClass("vel", procedure));
  ASSERT_TRUE(windows.createWindow("vel", "Vel", 648, 526));
  windows.showWindow(1);

  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = SDLK_RIGHT;
  event.key.keysym.scancode = SDL_SCANCODE_RIGHT;
  event.key.repeat = 1;  // auto-repeat is passed on like a fresh press
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  event.type = SDL_KEYUP;
  event.key.repeat = 0;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);

  Message m;
  ASSERT_TRUE(windows.getMessage(m));
  EXPECT_EQ(m.id, msg::kClose);  // posted messages go before input
  ASSERT_TRUE(windows.getMessage(m));
  EXPECT_EQ(m.id, msg::kKeyDown);
  EXPECT_EQ(m.wParam, vk::kRight);
  ASSERT_TRUE(windows.getMessage(m));
  EXPECT_EQ(m.id, msg::kKeyUp);
  windows.destroyWindow();
}

}  // namespace
}  // namespace vel
