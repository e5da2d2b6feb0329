#include "platform/sound.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace movara {
namespace {

// SDL's dummy driver: a device that takes the samples and plays nothing.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

TEST_F(SoundTest, PlaysTheChimeWithoutWaiting) {
    SdlSound sound;
    EXPECT_EQ(sound.bytes_to_play(), 0u);
    ASSERT_TRUE(sound.play((test::program_dir() / "Complete.wav").string()));
    // play() has returned while the device still has the sound before it: it did not
    // wait for the end (the dummy device plays in real time, as a sound card does).
    EXPECT_GT(sound.bytes_to_play(), 0u);
    // A second sound cuts the first one off instead of failing, and plays itself.
    ASSERT_TRUE(sound.play((test::program_dir() / "Complete.wav").string()));
    EXPECT_GT(sound.bytes_to_play(), 0u);
    // While the chime plays, ending the session (SIGTERM) or Ctrl+C still ends Movara.
    EXPECT_TRUE(test::end_signals_are_default());
}

TEST_F(SoundTest, WhatCannotBePlayedStaysSilent) {
    test::TempDir dir;
    test::write_file(dir / "not.wav", "RIFF but not a wave");
    SdlSound sound;
    for (const std::string& file : {(dir / "missing.wav").string(), (dir / "not.wav").string()}) {
        EXPECT_FALSE(sound.play(file)) << file;
    }
}

TEST_F(SoundTest, NoAudioDeviceIsNotAnError) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    SdlSound sound;
    EXPECT_FALSE(sound.play((test::program_dir() / "Complete.wav").string()));
}

} // namespace
} // namespace movara
