/*
 * Checks the audio engine through what it reports: music state, volumes, effect ids, a log of
 * calls, and effect durations. The byte builders make tiny WAV and Ogg files with known lengths,
 * which a duration test writes to a temporary folder that its harness then uses as an asset root.
 * Each test builds its own harness, and the last one shows that nothing set under an earlier
 * harness carries over.
 */
#include <gtest/gtest.h>

#include "ServiceTestSupport.h"
#include "engine/AudioEngine.h"
#include "engine/testing/Harness.h"

using namespace engine;
using engine::testing::Harness;

namespace {

// Writes the low byte first, as RIFF and Ogg headers need. 8000 is 0x1F40, so it becomes the bytes
// 40 1F 00 00.
std::string le32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// 16-bit mono PCM at 8000 Hz: 2 bytes a sample.
std::string wav(std::uint32_t dataBytes) {
    // The explicit lengths keep the zero bytes inside these literals, which would otherwise end
    // the string at the first one. The byte rate is 8000 samples times 2 bytes, or 16000.
    std::string fmt =
        le32(16) + std::string("\x01\x00\x01\x00", 4) + le32(8000) + le32(16000) + std::string("\x02\x00\x10\x00", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36, plus the data.
    return "RIFF" + le32(36 + dataBytes) + "WAVE" + "fmt " + fmt + "data" + le32(dataBytes) +
           std::string(dataBytes, '\0');
}

// An Ogg stream: the Vorbis identification page at `rate`, and a last page
// whose granule position is `samples`.
std::string ogg(std::uint32_t rate, std::uint64_t samples) {
    // The page header is 27 bytes ending in a segment count of 1, followed by that segment's
    // length, 0x1e, which is the 30 bytes of the identification packet below.
    std::string first = "OggS" + std::string(22, '\0') + std::string(1, '\x01') + std::string(1, '\x1e');
    std::string ident =
        std::string("\x01vorbis", 7) + le32(0) + std::string(1, '\x02') + le32(rate) + std::string(30 - 16, '\0');
    // The 64-bit granule position is written as two 32-bit halves, low half first.
    std::string last = "OggS" + std::string(2, '\0') + le32(static_cast<std::uint32_t>(samples)) +
                       le32(static_cast<std::uint32_t>(samples >> 32)) + std::string(16, '\0');
    return first + ident + std::string(100, 'x') + last;
}

TEST(AudioEngine, MusicStateFollowsTheCallsAndEveryCallIsRecorded) {
    Harness h;
    AudioEngine& audio = h.audio();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.playBackgroundMusic("Theme.ogg", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(audio.getCurrentMusic(), "Theme.ogg");
    EXPECT_TRUE(audio.isMusicLooping());
    audio.pauseBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    // A paused track is not playing, yet it still counts as music that will play. Stopping is what
    // clears this.
    EXPECT_TRUE(audio.willPlayBackgroundMusic());
    audio.resumeBackgroundMusic();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.setBackgroundMusicVolume(1.7f);
    // Volumes are clamped to the range 0 to 1, and both out-of-range calls are still counted in
    // the log.
    EXPECT_EQ(audio.getBackgroundMusicVolume(), 1.0f);
    audio.setBackgroundMusicVolume(-1);
    EXPECT_EQ(audio.getBackgroundMusicVolume(), 0.0f);
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.willPlayBackgroundMusic());
    EXPECT_EQ(audio.calls().front(), "playBackgroundMusic Theme.ogg loop=1");
    EXPECT_EQ(audio.calls().back(), "stopBackgroundMusic release=0");
    EXPECT_EQ(audio.countCalls("setBackgroundMusicVolume"), 2u);
}

TEST(AudioEngine, EffectsGetIdsAndPauseResumeStopAndUnload) {
    Harness h;
    AudioEngine& audio = h.audio();
    unsigned a = audio.playEffect("click.ogg");
    unsigned b = audio.playEffect("boom.ogg", true);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    audio.pauseAllEffects();
    EXPECT_TRUE(audio.activeEffects().at(a).paused);
    audio.resumeEffect(b);
    EXPECT_FALSE(audio.activeEffects().at(b).paused);
    audio.stopEffect(a);
    EXPECT_EQ(audio.activeEffects().count(a), 0u);
    EXPECT_TRUE(audio.isEffectLoaded("boom.ogg"));
    // Unloading also ends the looping effect still playing from that file, so the active list
    // becomes empty.
    audio.unloadEffect("boom.ogg");
    EXPECT_TRUE(audio.activeEffects().empty());
    EXPECT_FALSE(audio.isEffectLoaded("boom.ogg"));
    audio.setEffectsVolume(0.25f);
    EXPECT_EQ(audio.getEffectsVolume(), 0.25f);
}

TEST(AudioEngine, EffectDurationsFromTestsOrFileHeadersElseMinusOne) {
    servicetest::TempFolder dir;
    dir.write("tick.wav", wav(8000));                  // half a second
    dir.write("step.ogg", ogg(44100, 44100 * 3 / 2));  // 1.5 s
    dir.write("junk.ogg", "OggS but nothing after it");
    Harness h({.assetRoots = {dir.path()}});
    AudioEngine& audio = h.audio();
    // 8000 data bytes at 16000 bytes a second give 0.5 s. The Ogg below has 66150 samples at 44100
    // a second, giving 1.5 s.
    EXPECT_FLOAT_EQ(audio.durationOfEffect("tick.wav"), 0.5f);
    EXPECT_FLOAT_EQ(audio.durationOfEffect("step.ogg"), 1.5f);
    EXPECT_EQ(audio.durationOfEffect("junk.ogg"), -1);
    EXPECT_EQ(audio.durationOfEffect("missing.ogg"), -1);
    audio.setEffectDuration("missing.ogg", 0.4f);
    EXPECT_FLOAT_EQ(audio.durationOfEffect("missing.ogg"), 0.4f);
    audio.setEffectDuration("missing.ogg", -1);
    EXPECT_EQ(audio.durationOfEffect("missing.ogg"), -1);
}

TEST(AudioEngine, TheHarnessStartsEachTestSilent) {
    {
        // The inner block destroys the first harness before the second is built.
        Harness h;
        h.audio().playBackgroundMusic("a.ogg");
        h.audio().setEffectDuration("x.ogg", 2);
    }
    Harness h;
    EXPECT_FALSE(h.audio().willPlayBackgroundMusic());
    EXPECT_TRUE(h.audio().calls().empty());
    EXPECT_EQ(h.audio().durationOfEffect("x.ogg"), -1);
}

}  // namespace
