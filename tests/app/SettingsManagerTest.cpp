#include <gtest/gtest.h>

#include <functional>

#include "AppTestSupport.h"
#include "app/JavaNames.h"
#include "engine/UserDefault.h"

namespace {

using SettingsTest = AppTest;

engine::UserDefault& store() { return *engine::UserDefault::getInstance(); }

TEST_F(SettingsTest, FreshStoreIsVersionedAndFlushed) {
    EXPECT_FALSE(store().hasKey(SettingsManager::kLocalSettingsVersion));
    SettingsManager::sharedInstance();
    EXPECT_EQ(store().getIntegerForKey(SettingsManager::kLocalSettingsVersion, 0), 1);
    // A store that already has a version keeps it.
    store().setIntegerForKey(SettingsManager::kLocalSettingsVersion, 7);
    SettingsManager::purgeSharedInstance();
    SettingsManager::sharedInstance();
    EXPECT_EQ(store().getIntegerForKey(SettingsManager::kLocalSettingsVersion, 0), 7);
}

TEST_F(SettingsTest, FlushWritesTheStoreToDisk) {
    const std::string folder = scratchFolder("vosk-settings-flush");
    store().setFolder(folder);
    std::remove(store().filePath().c_str());
    settings().SetBattleSpeed(4);
    settings().Flush();
    store().reload();
    EXPECT_EQ(settings().GetBattleSpeed(), 4);
    std::remove(store().filePath().c_str());
}

// Every plain key: its default on a fresh store and a value read back.
TEST_F(SettingsTest, EveryKeyHasItsDefaultAndRoundTrips) {
    SettingsManager& s = settings();
    struct Case {
        const char* key;
        std::function<std::string()> get;
        std::function<void()> set;
        std::string byDefault;
        std::string afterSet;
    };
    auto f = [](float v) { return std::to_string(v); };
    auto b = [](bool v) { return std::string(v ? "true" : "false"); };
    const Case cases[] = {
        {SettingsManager::kSoundVolume, [&] { return f(s.GetSoundVolume()); }, [&] { s.SetSoundVolume(0.25f); },
         f(0.6f), f(0.25f)},
        {SettingsManager::kMusicVolume, [&] { return f(s.GetMusicVolume()); }, [&] { s.SetMusicVolume(1.0f); }, f(0.6f),
         f(1.0f)},
        {SettingsManager::kBattleSpeed, [&] { return std::to_string(s.GetBattleSpeed()); },
         [&] { s.SetBattleSpeed(3); }, "0", "3"},
        {SettingsManager::kDefaultGridDisplay, [&] { return std::to_string(s.GetDefaultGridDisplay()); },
         [&] { s.SetDefaultGridDisplay(2); }, "0", "2"},
        {SettingsManager::kServerType, [&] { return std::to_string(s.serverType()); }, [&] { s.setServerType(3); }, "2",
         "3"},
        {SettingsManager::kAutoLogin, [&] { return b(s.autoLogin()); }, [&] { s.setAutoLogin(false); }, "true",
         "false"},
        {SettingsManager::kZKNUserId, [&] { return s.ZKNUserId(); }, [&] { s.setZKNUserId("u-17"); }, "", "u-17"},
        {SettingsManager::kZKNEmail, [&] { return s.ZKNEmail(); }, [&] { s.setZKNEmail("a@b.c"); }, "", "a@b.c"},
        {SettingsManager::kFBExpirationDate, [&] { return s.FBExpirationDate(); },
         [&] { s.setFBExpirationDate("2031-01-01"); }, "", "2031-01-01"},
        {SettingsManager::kFBID, [&] { return s.FBID(); }, [&] { s.setFBID("1009"); }, "", "1009"},
        {SettingsManager::kFBName, [&] { return s.FBName(); }, [&] { s.setFBName("Jörg"); }, "", "Jörg"},
        {SettingsManager::kAPNToken, [&] { return s.APNToken(); }, [&] { s.setAPNToken("apn"); }, "", "apn"},
        {SettingsManager::kEveryplayEnabled, [&] { return b(s.getEveryplayEnabled()); },
         [&] { s.setEveryplayEnabled(false); }, "true", "false"},
        {SettingsManager::kDeclinedToRate, [&] { return b(s.hasDeclinedToRate()); },
         [&] { s.setHasDeclinedToRate(true); }, "false", "true"},
        {SettingsManager::kVersionRated, [&] { return s.getVersionRated(); }, [&] { s.setVersionRated("1.2"); }, "",
         "1.2"},
        {SettingsManager::kNumMatchesExited, [&] { return std::to_string(s.getNumMatchExited()); },
         [&] { s.setNumMatchExited(12); }, "0", "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_FALSE(store().hasKey(c.key));
        EXPECT_EQ(c.get(), c.byDefault);
        c.set();
        EXPECT_TRUE(store().hasKey(c.key));
        EXPECT_EQ(c.get(), c.afterSet);
    }
}

struct EncipheredKey {
    const char* key;
    void (SettingsManager::*set)(const char*);
    std::string (SettingsManager::*get)();
};

const EncipheredKey kEnciphered[] = {
    {SettingsManager::kZKNSessionKey, &SettingsManager::setZKNSessionKey, &SettingsManager::ZKNSessionKey},
    {SettingsManager::kZKNPassword, &SettingsManager::setZKNPass, &SettingsManager::ZKNPass},
    {SettingsManager::kFBAccessToken, &SettingsManager::setFBAccessToken, &SettingsManager::FBAccessToken},
};

TEST_F(SettingsTest, SecretsAreStoredThroughTheCipher) {
    FakeJavaBackend java;
    java.defineCipher();
    for (const auto& k : kEnciphered) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ((settings().*k.get)(), "");
        (settings().*k.set)("s3cr\xC3\xA9t");
        EXPECT_EQ(store().getStringForKey(k.key), FakeJavaBackend::testEncipher("s3cr\xC3\xA9t"));
        EXPECT_EQ((settings().*k.get)(), "s3cr\xC3\xA9t");
    }
    // Only the value reaches Java, never the key name.
    for (const auto& call : java.calls()) EXPECT_EQ(call.args.size(), 1u);
}

TEST_F(SettingsTest, WithoutACipherSecretsAreStoredEmpty) {
    for (const auto& k : kEnciphered) {
        SCOPED_TRACE(k.key);
        (settings().*k.set)("plain-secret");
        EXPECT_TRUE(store().hasKey(k.key));
        EXPECT_EQ(store().getStringForKey(k.key, "absent"), "");
        EXPECT_EQ((settings().*k.get)(), "");
    }
}

TEST_F(SettingsTest, AutoLoginNeedsBothHalvesOfACredential) {
    FakeJavaBackend java;
    java.defineCipher();
    EXPECT_FALSE(settings().canZKNAutoLogin());
    settings().setZKNPass("pw");
    EXPECT_FALSE(settings().canZKNAutoLogin());
    settings().setZKNEmail("a@b.c");
    EXPECT_TRUE(settings().canZKNAutoLogin());

    EXPECT_FALSE(settings().canFacebookAutoLogin());
    settings().setFBAccessToken("token");
    EXPECT_FALSE(settings().canFacebookAutoLogin());
    settings().setFBID("1009");
    EXPECT_TRUE(settings().canFacebookAutoLogin());  // the expiry is not needed

    java.clearCalls();
    settings().setZKNEmail("");
    EXPECT_FALSE(settings().canZKNAutoLogin());
    EXPECT_EQ(java.callCount("decryptString"), 0);  // the password is read only with an e-mail
}

TEST_F(SettingsTest, RatingPromptEveryFifthExitUntilAnswered) {
    struct Case {
        int exited;
        bool declined;
        const char* rated;
        bool expected;
        const char* logLine;
    };
    const Case cases[] = {
        {5, false, "", true, "Player has not made a choice."},
        {10, false, "", true, "Player has not made a choice."},
        {0, false, "", false, "Player has not made a choice."},
        {7, false, "", false, "Player has not made a choice."},
        {10, false, "1.4", false, "Player has rated |1.4| before."},
        {5, true, "", false, "Player has declined to rate before."},
        {5, true, "1.4", false, "Player has declined to rate before."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exited);
        settings().setNumMatchExited(c.exited);
        settings().setHasDeclinedToRate(c.declined);
        settings().setVersionRated(c.rated);
        harness().clearLog();
        EXPECT_EQ(settings().shouldShowRatingAlert(), c.expected);
        EXPECT_TRUE(harness().logContains(c.logLine));
    }
}

TEST(SettingsValidators, EmailAddresses) {
    struct Case {
        const char* address;
        bool valid;
    };
    const Case cases[] = {
        {"a@b.c", true},
        {"first.last@example.com", true},
        {"a@b.c.", true},    // a dot may end the domain
        {".a@b.c", true},    // a dot may start the local part
        {"a..b@c.d", true},  // two dots in a row in the local part
        {"a@bc", false},     // no dot in the domain
        {"@b.c", false},     // empty local part
        {"a.@b.c", false},   // local part ends with a dot
        {"a@.b.c", false},   // domain begins with a dot
        {"a@b..c", false},   // two dots in a row in the domain
        {"a@b@c.d", false},  // a second at sign
        {"a b@c.d", false},  // a space in the local part
        {"abc.def", false},  // no at sign
        {"a@", false},       // empty domain
        {"", false},
        {"a,b@c.d", false},        // special character in the local part
        {"a@b(c).d", false},       // special character in the domain
        {"a\xC3\xA9@b.c", false},  // bytes above 126
        {"\"a b\"@c.d", false},    // bare space inside quotes
        {"\"a\\ b\"@c.d", true},   // backslash-space stands for the space
        {"\"a\\\"b\"@c.d", true},  // an escaped quote does not close the string
        {"\"a@b\"@c.d", true},     // an at sign inside quotes is part of the local part
        {"a\"b\"@c.d", false},     // a quote after an ordinary character
        {"\"ab\".cd@e.f", true},   // quoted string, a dot, more characters
        {"a.\"b\"@c.d", true},     // a quote right after a dot
        {"\"ab\"cd@e.f", false},   // quoted string followed by a letter
        {"\"abc@d.e", false},      // the quoted string never closes
        {"\"ab\"", false},         // nothing after the quoted string
        {"\"a\\", false},          // ends inside an escape
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SettingsManager::IsValidEmail(c.address), c.valid) << c.address;
    }
}

TEST(SettingsValidators, PasswordsAndCommanderNames) {
    EXPECT_TRUE(SettingsManager::IsValidPassword(" "));
    EXPECT_TRUE(SettingsManager::IsValidPassword("hunter2"));
    EXPECT_FALSE(SettingsManager::IsValidPassword(""));
    EXPECT_FALSE(SettingsManager::IsValidPassword(std::string("\0abc", 4)));

    struct Case {
        std::string name;
        bool valid;
    };
    const Case cases[] = {
        {"Marcus42", true},
        {"ABCxyz0189", true},
        {"", false},
        {"Marcus 42", false},
        {"Marcus_42", false},
        {"Marcus-42", false},
        {"J\xC3\xB6rg", false},
        {std::string("Ok\0!!", 5), true},  // only what comes before a NUL counts
    };
    for (const auto& c : cases) EXPECT_EQ(SettingsManager::IsValidUsername(c.name), c.valid) << c.name;
}

}  // namespace
