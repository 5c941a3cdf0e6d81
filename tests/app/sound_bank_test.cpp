// The sound bank: one buffer an effect, restarted from its beginning, muted
// by the switch without so much as a status query.
#include "audio/sound_bank.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/headless_run.h"

namespace vel::test {
namespace {

TEST(SoundBank, ReplayingAPlayingEffectStopsAndRewindsItFirst) {
  ScratchDir dir;
  WorkingDir work(dir.path());
  HeadlessSound device;
  SoundBank bank(device);
  ASSERT_EQ(bank.init(), kOk);
  EXPECT_EQ(bank.loadedCount(), kEffectCount);

  bank.playEffect(8);
  EXPECT_EQ(device.stops, 0);
  device.playing[8] = true;
  bank.playEffect(8);
  EXPECT_EQ(device.stops, 1);
  EXPECT_EQ(device.rewinds, 1);
  EXPECT_EQ(device.started, (std::vector<int>{8, 8}));

  bank.soundOn = 0;
  device.playing[3] = true;
  bank.playEffect(3);
  EXPECT_EQ(device.stops, 1);  // muted: not even stopped
  EXPECT_EQ(device.started.size(), 2u);
  bank.soundOn = 1;
  bank.playEffect(3);
  EXPECT_EQ(device.started.back(), 3);
}

TEST(SoundBank, AWaveFileWithoutSampleDataFailsInit) {
  ScratchDir dir;
  WorkingDir work(dir.path());
  // A valid header whose data chunk is empty.
  const unsigned char empty[44] = {'R', 'I', 'F',  'F',  36,  0,   0,    0,    'W', 'A', 'V',
                                   'E', 'f', 'm',  't',  ' ', 16,  0,    0,    0,   1,   0,
                                   2,   0,   0x22, 0x56, 0,   0,   0x88, 0x58, 1,   0,   4,
                                   0,   16,  0,    'd',  'a', 't', 'a',  0,    0,   0,   0};
  std::ofstream("Sounds/drop.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(empty), sizeof empty);
  HeadlessSound device;
  SoundBank bank(device);
  EXPECT_LT(bank.init(), 0);
  EXPECT_EQ(bank.loadedCount(), 2);
}

}  // namespace
}  // namespace vel::test
