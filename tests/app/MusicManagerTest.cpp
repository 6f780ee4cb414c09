/*
 * Drives the music manager against an engine whose audio calls are recorded and whose time the
 * test controls. Two kinds of time matter: the wall clock set by setNow decides when an effect may
 * be unloaded, while harness steps advance the scheduled fades. Effects go through a renaming
 * step, then play, then enter a table of unload times if their length is known. Music keeps the
 * requested name in the manager and the renamed file in the engine, so during a cross-fade the two
 * can differ. Calls are cleared before a check that counts them or looks at the first one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "AppTestSupport.h"
#include "app/JavaNames.h"
#include "app/SchedulerNode.h"
#include "app/testing/FakeJavaBackend.h"
#include "engine/AudioEngine.h"

namespace {

// Gives the tests short access to the manager, the audio and the clock. The manager is fetched
// anew on each use because a test may purge it, and a kept reference would then dangle.
class MusicManagerTest : public AppTest {
protected:
    // Taken from the scheduler node itself, so the tests follow if the interval changes.
    static constexpr float kTick = SchedulerNode::kTickInterval;

    MusicManager& music() { return *MusicManager::sharedInstance(); }
    engine::AudioEngine& audio() { return harness().audio(); }
    long now() { return static_cast<long>(harness().clock().wallSeconds()); }
    void setNow(double seconds) { harness().clock().setWallSeconds(seconds); }

    // One frame per fade tick; the music volume after each, until the fade
    // is over (at most `limit` ticks).
    std::vector<float> runFade(int limit = 200) {
        // An empty result means that no fade was running, so tests check for that before they read
        // the front or the back.
        std::vector<float> volumes;
        for (int i = 0; i < limit && fading(); ++i) {
            // A frame exactly one interval long fires one tick, which makes the number of volumes
            // the number of ticks.
            harness().step(1, kTick);
            volumes.push_back(audio().getBackgroundMusicVolume());
        }
        return volumes;
    }

    // A fade is running while one of the three steps is scheduled. A cross-fade moves from its out
    // step to the in step, so both have to be listed or runFade would stop between them.
    bool fading() {
        SchedulerNode* node = music().fadeNode();
        return node->isScheduled(engine::schedule_selector(&SchedulerNode::fadeIn)) ||
               node->isScheduled(engine::schedule_selector(&SchedulerNode::fadeOut)) ||
               node->isScheduled(engine::schedule_selector(&SchedulerNode::crossFadeOut));
    }
};

// Effects swap .caf and .wav for .ogg, music swaps .mp3, and neither touches the other's endings.
// The swap happens wherever the ending occurs in the name, so "a.wav.caf" becomes "a.ogg.ogg" as
// an effect.
TEST(MusicManagerNames, EffectsAndMusicBecomeOgg) {
    struct Case {
        const char* name;
        const char* effect;
        const char* music;
    };
    const Case cases[] = {
        {"BRFD_SFX_Click_Select.caf", "BRFD_SFX_Click_Select.ogg", "BRFD_SFX_Click_Select.caf"},
        {"Hit.wav", "Hit.ogg", "Hit.wav"},
        {"Theme.mp3", "Theme.mp3", "Theme.ogg"},
        {"Theme.ogg", "Theme.ogg", "Theme.ogg"},
        {"a.wav.caf", "a.ogg.ogg", "a.wav.caf"},
        {"no_extension", "no_extension", "no_extension"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MusicManager::effectFileName(c.name), c.effect) << c.name;
        EXPECT_EQ(MusicManager::musicFileName(c.name), c.music) << c.name;
    }
}

TEST_F(MusicManagerTest, FirstUseAppliesTheStoredVolumes) {
    {
        SCOPED_TRACE("defaults");
        // The bare call matters: it creates the manager, and that applies the stored volumes to
        // the engine.
        music();
        EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), 0.6f);
        EXPECT_FLOAT_EQ(audio().getEffectsVolume(), 0.6f);
        EXPECT_FALSE(music().isSoundEffectsPaused());
    }
    // Stored volumes are applied when the manager is created, so the new settings take effect only
    // after the old instance is gone.
    MusicManager::purgeSharedInstance();
    settings().SetMusicVolume(0.25f);
    settings().SetSoundVolume(0.8f);
    EXPECT_FLOAT_EQ(music().getBackgroundMusicVolume(), 0.25f);
    EXPECT_FLOAT_EQ(music().getSoundEffectsVolume(), 0.8f);

    music().setBackgroundMusicVolume(0.1f);
    music().setSoundEffectsVolume(0.2f);
    EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(audio().getEffectsVolume(), 0.2f);
    // The caller stores the setting itself.
    EXPECT_FLOAT_EQ(settings().GetMusicVolume(), 0.25f);
}

TEST_F(MusicManagerTest, PlayedEffectsAreRememberedByTheirDuration) {
    struct Case {
        const char* name;
        std::optional<float> duration;  // of the rewritten file; nothing: unknown
        const char* played;
        std::optional<long> keptFor;  // seconds after now; nothing: not remembered
    };
    const Case cases[] = {
        {"BRFD_SFX_Click_Select.caf", 0.4f, "BRFD_SFX_Click_Select.ogg", 1},
        {"Hit.wav", 2.5f, "Hit.ogg", 3},
        {"Short.ogg", 0.0f, "Short.ogg", 1},
        {"Exact.wav", 2.0f, "Exact.ogg", 3},
        {"Unknown.caf", std::nullopt, "Unknown.ogg", std::nullopt},
        {"Endless.wav", 1e30f, "Endless.ogg", 86400},
    };
    setNow(1000.25);
    music();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows without a duration leave the engine ignorant of the length, which is the unknown
        // case.
        if (c.duration) audio().setEffectDuration(c.played, *c.duration);
        // Creating the manager and earlier rows have left calls behind; the play has to be the
        // first one seen.
        audio().clearCalls();
        music().playSoundEffect(c.name);
        ASSERT_FALSE(audio().calls().empty());
        EXPECT_EQ(audio().calls().front(), std::string("playEffect ") + c.played + " loop=0");
        const auto& table = music().effectExpiry();
        auto it = table.find(c.played);
        if (c.keptFor) {
            ASSERT_NE(it, table.end());
            EXPECT_EQ(it->second, 1000 + *c.keptFor);
        } else {
            EXPECT_EQ(it, table.end());
        }
        // The table is keyed by the renamed file, so looking up the requested name finds nothing
        // when the two differ.
        if (c.name != std::string(c.played)) {
            EXPECT_EQ(table.count(c.name), 0u);
        }
    }

    // A later play of the same effect replaces its unload time.
    setNow(2000);
    music().playSoundEffect("Hit.wav");
    EXPECT_EQ(music().effectExpiry().at("Hit.ogg"), 2003);
}

// The length of an effect is the engine activity's answer; a Java side
// without the method leaves it unknown; with no Java at all the engine's
// audio answers from the file.
TEST_F(MusicManagerTest, AnEffectsLengthComesFromTheEngineActivity) {
    const char* kSignature = "(Ljava/lang/String;)F";
    setNow(1000);
    music();
    // A decoy length: if the engine were asked while Java answers, the unload time would be 1010
    // and not 1003.
    audio().setEffectDuration("Hit.ogg", 9.0f);
    {
        FakeJavaBackend java;
        java.answer(javanames::kEngineActivity, "durationOfEffect", kSignature, 2.5f);
        music().playSoundEffect("Hit.wav");
        ASSERT_EQ(java.callCount("durationOfEffect"), 1);
        const auto& call = java.calls().back();
        EXPECT_EQ(call.className, javanames::kEngineActivity);
        EXPECT_EQ(call.signature, kSignature);
        ASSERT_EQ(call.args.size(), 1u);
        EXPECT_EQ(std::get<std::string>(call.args[0]), "Hit.ogg");
        EXPECT_EQ(music().effectExpiry().at("Hit.ogg"), 1003);

        // The backend is still there but lacks the method. The engine learns a length for Miss
        // before the second play, and the effect still stays out of the table, so there is no
        // fallback while a Java side exists.
        java.remove(javanames::kEngineActivity, "durationOfEffect", kSignature);
        music().playSoundEffect("Miss.wav");
        audio().setEffectDuration("Miss.ogg", 9.0f);
        music().playSoundEffect("Miss.wav");
        EXPECT_EQ(music().effectExpiry().count("Miss.ogg"), 0u);
    }
    // The backend went out of scope, so the engine's 9 seconds now count: 1000 + 9 + 1 = 1010.
    music().playSoundEffect("Hit.wav");
    EXPECT_EQ(music().effectExpiry().at("Hit.ogg"), 1010);
}

TEST_F(MusicManagerTest, OnlyEffectsPastTheirUnloadTimeAreUnloaded) {
    audio().setEffectDuration("A.ogg", 1.5f);  // recorded at 100: unload time 102
    audio().setEffectDuration("B.ogg", 5.0f);  // 106
    setNow(100);
    music().playSoundEffect("A.wav");
    music().playSoundEffect("B.caf");

    // Exactly at its unload time an effect stays; the time has to be past. A is due at 102, so it
    // goes at 103.
    setNow(102);
    music().unloadUnusedSoundEffects();
    EXPECT_EQ(music().effectExpiry().size(), 2u);
    EXPECT_EQ(audio().countCalls("unloadEffect"), 0u);

    setNow(103);
    music().unloadUnusedSoundEffects();
    EXPECT_EQ(music().effectExpiry().count("A.ogg"), 0u);
    EXPECT_EQ(music().effectExpiry().count("B.ogg"), 1u);
    EXPECT_EQ(audio().countCalls("unloadEffect A.ogg"), 1u);
    EXPECT_FALSE(audio().isEffectLoaded("A.ogg"));
    EXPECT_TRUE(audio().isEffectLoaded("B.ogg"));
    EXPECT_TRUE(harness().logContains("Unloading sound effect A.ogg"));

    // Stopped effects may all go at the next unload.
    music().stopSoundEffects();
    // Stopping brings the time down from 106 to the current second. The comparison stays strict,
    // so B can go at 104 and not yet at 103.
    EXPECT_EQ(music().effectExpiry().at("B.ogg"), 103);
    EXPECT_EQ(audio().countCalls("stopAllEffects"), 1u);
    setNow(104);
    music().unloadUnusedSoundEffects();
    EXPECT_TRUE(music().effectExpiry().empty());
}

TEST_F(MusicManagerTest, TimeSpentPausedMovesTheUnloadTimesOn) {
    audio().setEffectDuration("A.ogg", 1.0f);
    setNow(150);
    // The length of 1.0 gives 150 + 1 + 1 = 152.
    music().playSoundEffect("A.wav");  // 152

    setNow(200);
    music().pauseAllEffects();
    EXPECT_TRUE(music().isSoundEffectsPaused());
    setNow(205);
    music().pauseAllEffects();  // a second pause keeps the first pause time
    setNow(210);
    music().resumeAllEffects();
    EXPECT_FALSE(music().isSoundEffectsPaused());
    // The pause ran from 200 to 210, and one more second is added for the fractions that whole
    // seconds hide: 10 + 1 = 11, so 152 becomes 163. Had the second pause at 205 restarted the
    // count, the shift would be 6.
    EXPECT_EQ(music().effectExpiry().at("A.ogg"), 152 + 11);

    // A resume without a pause moves nothing, but resumes the engine's effects.
    audio().clearCalls();
    music().resumeAllEffects();
    EXPECT_EQ(music().effectExpiry().at("A.ogg"), 163);
    EXPECT_EQ(audio().countCalls("resumeAllEffects"), 1u);
    EXPECT_EQ(audio().countCalls("pauseAllEffects"), 0u);
}

TEST_F(MusicManagerTest, PlayingAtOnceSkipsTheTrackThatPlays) {
    settings().SetMusicVolume(0.5f);
    // The engine plays the renamed file while the manager keeps the name it was given, and it is
    // that name a later request is compared with.
    music().playBackgroundMusic("Theme.mp3", true);
    EXPECT_EQ(audio().getCurrentMusic(), "Theme.ogg");
    EXPECT_TRUE(audio().isMusicLooping());
    EXPECT_EQ(music().getCurrentBackgroundMusic(), "Theme.mp3");
    EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), 0.5f);

    audio().clearCalls();
    // The looping flag differs from the first call, yet the running track is left alone, so this
    // is no way to change its looping.
    music().playBackgroundMusic("Theme.mp3", false);
    EXPECT_TRUE(audio().calls().empty());

    // Paused, the same track starts again.
    audio().pauseBackgroundMusic();
    audio().clearCalls();
    music().playBackgroundMusic("Theme.mp3", false);
    // The old playback is stopped first, without releasing the file, and then the track starts
    // from the beginning with the new looping flag.
    EXPECT_EQ(audio().calls().at(0), "stopBackgroundMusic release=0");
    EXPECT_EQ(audio().calls().at(1), "playBackgroundMusic Theme.ogg loop=0");

    // Playing at once ends a fade.
    music().stopBackgroundMusicWithFade();
    EXPECT_TRUE(fading());
    music().playBackgroundMusic("Battle.mp3", true);
    EXPECT_FALSE(fading());
    // The fade may have lowered the volume already, so playing at once has to put the setting
    // back.
    EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), 0.5f);

    music().stopBackgroundMusic();
    EXPECT_FALSE(audio().willPlayBackgroundMusic());
    EXPECT_EQ(music().getCurrentBackgroundMusic(), "");
}

// The step is a twentieth of the setting but at least 0.001. For 0.6 that is 0.03; for 0.01 a
// twentieth would be 0.0005, so the minimum applies. With a setting of 0 the minimum keeps the
// step from being zero.
TEST_F(MusicManagerTest, FadeInStepsUpToTheSetting) {
    struct Case {
        float setting;
        float step;
    };
    const Case cases[] = {{0.6f, 0.03f}, {1.0f, 0.05f}, {0.0f, 0.001f}, {0.01f, 0.001f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        settings().SetMusicVolume(c.setting);
        // Without the stop, the second row would ask for the track that already plays and no fade
        // would start.
        music().stopBackgroundMusic();
        music().playBackgroundMusicWithFade("Menu.mp3", true);
        EXPECT_EQ(audio().getCurrentMusic(), "Menu.ogg");
        EXPECT_FLOAT_EQ(music().fadeNode()->fadeStep(), c.step);
        EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), 0.0f);

        const std::vector<float> volumes = runFade();
        EXPECT_FALSE(fading());
        ASSERT_FALSE(volumes.empty());
        EXPECT_FLOAT_EQ(volumes.back(), c.setting);
        // The first tick must not pass the target: at a setting of 0 the volume stays 0 although
        // the step is 0.001.
        EXPECT_NEAR(volumes.front(), std::min(c.step, c.setting), 1e-6);
        // The small subtraction keeps a quotient such as 20.000001 from being rounded up to 21. A
        // setting of 0 gives 0 here, and the comparison raises it to the one tick needed to end
        // the fade.
        const std::size_t ticks = static_cast<std::size_t>(std::ceil(c.setting / c.step - 1e-3));
        // One tick of slack is allowed because adding the step repeatedly gathers rounding errors.
        EXPECT_NEAR(static_cast<double>(volumes.size()), static_cast<double>(std::max<std::size_t>(ticks, 1)), 1.0);
        for (std::size_t i = 1; i < volumes.size(); ++i) EXPECT_GE(volumes[i], volumes[i - 1]);
    }
}

TEST_F(MusicManagerTest, TheFadeTicksEveryTwentiethOfASecond) {
    music().playBackgroundMusicWithFade("Menu.mp3", true);
    // Frames of 1/60 s: three frames a tick.
    harness().step(6);
    // Six frames are a tenth of a second, so two ticks of 0.03 have run.
    EXPECT_NEAR(audio().getBackgroundMusicVolume(), 0.06f, 1e-5);
    // The 18 ticks still needed take 0.9 seconds, so one second is enough.
    harness().step(60);  // a second more: done
    EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), 0.6f);
    EXPECT_FALSE(fading());
}

TEST_F(MusicManagerTest, CrossFadeOutThenIn) {
    music().playBackgroundMusic("Menu.mp3", true);

    // The current track: nothing.
    audio().clearCalls();
    music().crossFadeBackgroundMusic("Menu.mp3", true);
    EXPECT_TRUE(audio().calls().empty());
    EXPECT_FALSE(fading());

    music().crossFadeBackgroundMusic("Battle.mp3", false);
    // The manager switches its name when the change is requested, while the engine goes on with
    // the old file until the fade out ends. The fade node holds the next file in between, already
    // renamed.
    EXPECT_EQ(music().getCurrentBackgroundMusic(), "Battle.mp3");  // at once
    EXPECT_EQ(audio().getCurrentMusic(), "Menu.ogg");              // still heard
    EXPECT_EQ(music().fadeNode()->nextTrack(), "Battle.ogg");

    std::vector<float> volumes;
    // The bound keeps a fade that does not end from hanging the test.
    while (audio().getCurrentMusic() == "Menu.ogg" && volumes.size() < 100) {
        harness().step(1, kTick);
        volumes.push_back(audio().getBackgroundMusicVolume());
    }
    // 0.57, 0.54, ... down in steps of 0.6 / 20, then the new track.
    ASSERT_GE(volumes.size(), 20u);
    // Twenty steps of 0.03 cover 0.6; rounding can leave a small rest that takes one tick more.
    EXPECT_LE(volumes.size(), 21u);
    EXPECT_NEAR(volumes[0], 0.57f, 1e-5);
    EXPECT_NEAR(volumes[1], 0.54f, 1e-5);
    EXPECT_EQ(audio().getCurrentMusic(), "Battle.ogg");
    EXPECT_FALSE(audio().isMusicLooping());
    EXPECT_EQ(audio().countCalls("stopBackgroundMusic release=0"), 1u);

    // Then it fades in from what the fade out left, at most one step.
    EXPECT_LE(audio().getBackgroundMusicVolume(), 0.03f + 1e-6);
    const std::vector<float> in = runFade();
    EXPECT_FLOAT_EQ(in.back(), 0.6f);
    // The fade in starts from the rest of the fade out, up to one step, so it may need 19 ticks
    // instead of 20.
    EXPECT_GE(in.size(), 19u);
}

TEST_F(MusicManagerTest, FadeWithAnotherTrackPlayingCrossFades) {
    music().playBackgroundMusic("Menu.mp3", true);
    audio().clearCalls();
    music().playBackgroundMusicWithFade("Battle.mp3", true);
    // No restart: the old track fades out first.
    EXPECT_EQ(audio().countCalls("playBackgroundMusic"), 0u);
    // A request to fade in turns into a cross-fade when another track is playing, so two tracks do
    // not cut into each other.
    EXPECT_EQ(audio().getCurrentMusic(), "Menu.ogg");
    EXPECT_EQ(music().getCurrentBackgroundMusic(), "Battle.mp3");
    EXPECT_TRUE(fading());

    // The same track while it plays: nothing.
    harness().step(1, kTick);
    audio().clearCalls();
    music().playBackgroundMusicWithFade("Battle.mp3", true);
    EXPECT_TRUE(audio().calls().empty());

    // Without music, cross-fading fades in.
    music().stopBackgroundMusic();
    music().crossFadeBackgroundMusic("Campaign.mp3", true);
    EXPECT_EQ(audio().getCurrentMusic(), "Campaign.ogg");
    EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), 0.0f);
    EXPECT_TRUE(fading());
}

TEST_F(MusicManagerTest, StopWithAFadeForgetsTheTrackAtOnce) {
    music().playBackgroundMusic("Menu.mp3", true);
    music().stopBackgroundMusicWithFade();
    // The name goes before the sound does, so a request for the same track during the fade is not
    // taken for one that already plays.
    EXPECT_EQ(music().getCurrentBackgroundMusic(), "");
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    const std::vector<float> volumes = runFade();
    EXPECT_FALSE(audio().willPlayBackgroundMusic());
    // The volume stays at its last step above silence.
    ASSERT_GE(volumes.size(), 2u);
    // The last tick stops the track instead of setting the volume to 0, so up to one step is left.
    // Whoever starts music next has to set the volume again.
    EXPECT_GT(volumes.back(), 0.0f);
    EXPECT_LE(volumes.back(), 0.03f + 1e-6);
}

TEST_F(MusicManagerTest, PausingTheMusicHoldsItsFade) {
    music().playBackgroundMusicWithFade("Menu.mp3", true);
    harness().step(1, kTick);
    const float before = audio().getBackgroundMusicVolume();
    music().pauseBackgroundMusic();
    EXPECT_TRUE(audio().isMusicPaused());
    // Ten ticks would have raised the volume by 0.3 if the fade were not held.
    harness().step(10, kTick);
    EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), before);

    music().resumeBackgroundMusic();
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    harness().step(1, kTick);
    // The fade goes on from where it was held, one step higher, without catching up on the ticks
    // missed while paused.
    EXPECT_NEAR(audio().getBackgroundMusicVolume(), before + 0.03f, 1e-5);
}

}  // namespace
