// The desktop backend under SDL's dummy drivers: key translation, the mixer
// with one channel per effect, and the window and queue working together.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

// RIFF, a 16-bit stereo "fmt " chunk at 22050 Hz and a "data" chunk that
// claims `claimed` bytes and holds `samples` bytes.
std::string waveFile(uint32_t claimed, size_t samples) {
  auto le = [](uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
    return out;
  };
  return "RIFF" + le(36 + claimed, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) +
         le(22050, 4) + le(88200, 4) + le(4, 2) + le(16, 2) + "data" + le(claimed, 4) +
         std::string(samples, '\x11');
}

// Loads the test's sounds with the address space limited to 1 GB; returns
// how many did not load as they should.
int loadUnderAddressSpaceLimit(SoundDevice& device, size_t truncatedBytes) {
  const rlimit limit{1u << 30, 1u << 30};
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 100;
  if (device.initialize(2, 2, 22050, 16) < 0) return 101;
  int failures = 0;
  auto load = [&](const char* file, bool loads, uint32_t maxBytes) {
    Mix_Chunk* chunk = nullptr;
    const Result r = loadWave(file, chunk);
    if (failed(r) == loads || (chunk != nullptr && (chunk->alen == 0 || chunk->alen > maxBytes))) {
      std::fprintf(stderr, "%s: result %d, %u bytes\n", file, static_cast<int>(r),
                   chunk != nullptr ? chunk->alen : 0u);
      ++failures;
    }
    if (chunk != nullptr) Mix_FreeChunk(chunk);
  };
  load("Sounds/lying.wav", true, 8);
  load("Sounds/lying-empty.wav", false, 0);
  load("Sounds/truncated.wav", true, static_cast<uint32_t>(truncatedBytes));
  // And through the device, as the game loads it.
  std::unique_ptr<SoundClip> clip;
  if (device.createClip(clip, "Sounds/lying.wav", 0, 1) < 0) {
    std::fprintf(stderr, "the device did not load Sounds/lying.wav\n");
    ++failures;
  }
  clip.reset();
  device.release();
  return failures;
}

// A header may claim far more sample data than its file holds. The mixer
// allocates what the header claims, so under an address-space limit such a
// file made the game refuse to start. Only the samples present may load;
// a file with none fails like an unreadable one.
TEST_F(SdlSound, AWaveHeaderThatOverstatesItsDataLoadsOnlyWhatIsThere) {
  if (test::kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer reserves far more address space than the 1 GB limit "
                    "this test sets; the plain build runs it";
  }
  std::ofstream("Sounds/lying.wav", std::ios::binary) << waveFile(0x80000000u, 8);
  std::ofstream("Sounds/lying-empty.wav", std::ios::binary) << waveFile(0x80000000u, 0);
  const std::string bells = test::readFileText(dir / "Sounds/Bells.wav");
  // Cut inside a sample frame: the header still claims the whole length.
  const size_t cut = bells.size() / 2 + 1;
  std::ofstream("Sounds/truncated.wav", std::ios::binary) << bells.substr(0, cut);

  // The limit is set in a child process, which names what failed on its
  // standard error.
  EXPECT_EXIT(std::_Exit(loadUnderAddressSpaceLimit(platform.sound(), cut)),
              testing::ExitedWithCode(0), "");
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
