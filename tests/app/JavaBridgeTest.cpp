/*
 * Exercises the path from native code to Java and back: signature text is parsed into types,
 * strings are converted between UTF-8 and UTF-16, and wrapper calls end in recorded Java calls or
 * in a default. Constructing a FakeJavaBackend is what gives the wrapper a Java side, so a test
 * that declares none sees the defaults. Methods have to be defined or given an answer before the
 * wrapper call that looks them up. The backend records the calls that reach it in order, and the
 * tests read arguments and counts from that record. The last test covers two facades that need no
 * Java at all.
 */
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/KeychainWrapperJNI.h"
#include "app/WebViewDelegateWrapper.h"
#include "app/JavaBridge.h"
#include "app/JavaNames.h"
#include "app/JavaStrings.h"
#include "engine/FileUtils.h"

namespace {

using javanames::kEngineActivity;
using javanames::kGameActivity;

// A signature parses as a whole or not at all: one unsupported type, a missing part or text left
// over after the result gives an empty optional instead of a partial signature.
TEST(JavaSignature, ParsesTheTypesTheBridgeCarries) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<JavaType> params;
        JavaType result;
    };
    const Case cases[] = {
        {"()V", true, {}, JavaType::Void},
        {"()[I", true, {}, JavaType::IntArray},
        {"(Ljava/lang/String;I)V", true, {JavaType::String, JavaType::Int}, JavaType::Void},
        {"(Z)Z", true, {JavaType::Boolean}, JavaType::Boolean},
        {"([Ljava/lang/String;[Ljava/lang/String;)V",
         true,
         {JavaType::StringArray, JavaType::StringArray},
         JavaType::Void},
        {"(Ljava/lang/String;)F", true, {JavaType::String}, JavaType::Float},
        {"(V)V", false, {}, JavaType::Void},  // void is no parameter
        {"()", false, {}, JavaType::Void},    // no result
        {"V", false, {}, JavaType::Void},     // no parameter list
        {"(J)V", false, {}, JavaType::Void},  // long is not carried
        {"()Ljava/lang/Object;", false, {}, JavaType::Void},
        {"()VV", false, {}, JavaType::Void},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto sig = JavaSignature::parse(c.text);
        // This has to be an ASSERT, because the optional is dereferenced below and an empty one
        // must end the test first.
        ASSERT_EQ(sig.has_value(), c.ok);
        // Rejected rows carry filler in params and result, so there is nothing to compare.
        if (!c.ok) continue;
        EXPECT_EQ(sig->params, c.params);
        EXPECT_EQ(sig->result, c.result);
    }
}

TEST(JavaStrings, CharactersBeyondTheBasicPlaneSurviveBothWays) {
    // The characters take 1, 2, 3, 4 and 1 bytes in UTF-8, so each encoded length is covered once
    // beyond plain ASCII.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
    const std::u16string units = javastrings::utf8ToUtf16(text);
    EXPECT_EQ(units, std::u16string(u"a\u00E9\u20AC\U0001F600z"));
    // U+1F600 splits into D83D and DE00, so five characters become six units.
    EXPECT_EQ(units.size(), 6u);  // the emoji is a surrogate pair
    EXPECT_EQ(javastrings::utf16ToUtf8(units), text);
}

TEST(JavaStrings, BrokenInputBecomesTheReplacementCharacter) {
    // The literal is split because a hex escape takes in every hex digit that follows; unsplit,
    // the b would become part of the escape.
    EXPECT_EQ(javastrings::utf8ToUtf16("a\xFF"
                                       "b"),
              std::u16string(u"a\uFFFDb"));
    EXPECT_EQ(javastrings::utf8ToUtf16("\xE2\x82"), std::u16string(u"\uFFFD"));  // truncated sequence
    // D83D is a high half followed by a letter and DE00 a low half with no high half before it.
    // Each becomes EF BF BD, the UTF-8 form of U+FFFD, while x and y are kept. The final 0 ends
    // the string for the conversion.
    const char16_t lone[] = {u'x', 0xD83D, u'y', 0xDE00, 0};
    EXPECT_EQ(javastrings::utf16ToUtf8(lone), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
}

using JavaWrapperTest = AppTest;

// With no Java side every call answers its default and nothing breaks.
TEST_F(JavaWrapperTest, NoJavaAnswersEveryDefault) {
    EXPECT_FLOAT_EQ(JavaWrapperJNI::getDeviceBasedUIScaleJni(), 1.0f);
    EXPECT_FLOAT_EQ(JavaWrapperJNI::getDeviceBasedDesignResolutionScaleJni(), 1.0f);
    // The boolean defaults differ by question: this one, the login prompt and the ad check answer
    // true, while the installed and signed-in checks answer false.
    EXPECT_TRUE(JavaWrapperJNI::shouldDeviceUseLowResUnitsJni());
    EXPECT_EQ(JavaWrapperJNI::getVersionStringJni(), "");
    EXPECT_FALSE(JavaWrapperJNI::isFacebookAppInstalledJni());
    EXPECT_FALSE(JavaWrapperJNI::isTwitterAppInstalledJni());
    EXPECT_FALSE(JavaWrapperJNI::isGooglePlusSignedInJni());
    EXPECT_TRUE(JavaWrapperJNI::shouldWeShowGooglePlusLoginPromptJni());
    EXPECT_TRUE(JavaWrapperJNI::vungleAvailableJni(false));
    // Without Java the result is empty rather than the input handed back, so plain text is not
    // mistaken for an encrypted result.
    EXPECT_EQ(JavaWrapperJNI::encryptStringJni("secret", SettingsManager::kZKNPassword), "");
    EXPECT_EQ(JavaWrapperJNI::decryptStringJni("secret", SettingsManager::kZKNPassword), "");
    EXPECT_FALSE(JavaWrapperJNI::everyplaySupportedJni());
    // The settings manager must report the same defaults as the wrapper when Java gives no answer.
    EXPECT_EQ(SettingsManager::sharedInstance()->getDeviceBasedUIScale(), 1.0f);
    EXPECT_TRUE(SettingsManager::sharedInstance()->shouldDeviceUseLowResUnits());
    // Calls without a result are skipped.
    JavaWrapperJNI::openForumsJni();
    JavaWrapperJNI::reportGooglePlayIncrementalAchievementJni("a", 3);
    JavaWrapperJNI::createTwitterMatchMessageJni("won #today");
}

// Methods without a result are registered with define and those with one through answer. A method
// is identified by class, name and signature together, so all three have to match what the wrapper
// asks for.
TEST_F(JavaWrapperTest, CallsReachJavaWithTheirArguments) {
    FakeJavaBackend java;
    java.define(kGameActivity, "reportGooglePlayIncrementalAchievement", "(Ljava/lang/String;I)V");
    java.define(kGameActivity, "showVungle", "(Z)V");
    java.define(kEngineActivity, "openURL", "(Ljava/lang/String;)V");
    java.answer(kGameActivity, "getVersionString", "()Ljava/lang/String;", std::string("2.3.1"));
    java.answer(kGameActivity, "isTwitterInstalled", "()Z", true);

    JavaWrapperJNI::reportGooglePlayIncrementalAchievementJni("friends_5", 2);
    JavaWrapperJNI::showVungleJni(true);
    JavaWrapperJNI::openForumsJni();
    EXPECT_EQ(JavaWrapperJNI::getVersionStringJni(), "2.3.1");
    EXPECT_TRUE(JavaWrapperJNI::isTwitterAppInstalledJni());

    // Three calls without a result and two with one are recorded in the order made. The ASSERT
    // protects the indexing below.
    ASSERT_EQ(java.calls().size(), 5u);
    EXPECT_EQ(java.calls()[0].args, (std::vector<JavaValue>{std::string("friends_5"), 2}));
    EXPECT_EQ(java.calls()[1].args, (std::vector<JavaValue>{true}));
    // Opening the forums goes to the engine activity's openURL, not to a method of the game
    // activity.
    EXPECT_EQ(java.calls()[2].className, kEngineActivity);
    EXPECT_EQ(java.calls()[2].args, (std::vector<JavaValue>{std::string(JavaWrapperJNI::kForumsAddress)}));
}

TEST_F(JavaWrapperTest, AThrowingOrMistypedMethodAnswersTheDefault) {
    FakeJavaBackend java;
    java.answer(kGameActivity, "getDeviceBasedUIScale", "()F", 2.0f);
    // Throwing is switched on beside the stored answer and does not erase it, which is why 2.0
    // comes back once it is switched off.
    java.setThrows(kGameActivity, "getDeviceBasedUIScale", "()F");
    EXPECT_FLOAT_EQ(JavaWrapperJNI::getDeviceBasedUIScaleJni(), 1.0f);
    // The call did reach Java and counts; it is the result that is dropped in favour of the
    // default.
    EXPECT_EQ(java.callCount("getDeviceBasedUIScale"), 1);
    java.setThrows(kGameActivity, "getDeviceBasedUIScale", "()F", false);
    EXPECT_FLOAT_EQ(JavaWrapperJNI::getDeviceBasedUIScaleJni(), 2.0f);

    // A result of the wrong type is not believed.
    java.answer(kGameActivity, "shouldDeviceUseLowResUnits", "()Z", std::string("no"));
    // The default here is true, so a string wrongly turned into false would show up.
    EXPECT_TRUE(JavaWrapperJNI::shouldDeviceUseLowResUnitsJni());
    // Arguments that do not fit the signature never reach Java.
    java.define(kGameActivity, "takesInt", "(I)V");
    // One call passes a string for an int and the next passes too few arguments. Both are refused
    // before the backend is reached, so the count stays at 0.
    EXPECT_FALSE(JavaBridge::call(kGameActivity, "takesInt", "(I)V", {std::string("x")}));
    EXPECT_FALSE(JavaBridge::call(kGameActivity, "takesInt", "(I)V", {}));
    EXPECT_EQ(java.callCount("takesInt"), 0);
}

TEST_F(JavaWrapperTest, TwitterLinkEncodesTheHashTagAndSpaces) {
    // The space between the words becomes %20, but the one before the hash tag becomes a plus, and
    // the tag sign itself %23. The handle is appended after an encoded at sign.
    EXPECT_EQ(JavaWrapperJNI::twitterMatchLink("I won #Vosk"),
              std::string("twitter://post?message=I%20won+%23Vosk+%40") + JavaWrapperJNI::kSocialHandle);
    FakeJavaBackend java;
    java.define(kEngineActivity, "openURL", "(Ljava/lang/String;)V");
    JavaWrapperJNI::createTwitterMatchMessageJni("I won #Vosk");
    // The ASSERT guards the access to the first call and its first argument.
    ASSERT_EQ(java.calls().size(), 1u);
    EXPECT_EQ(std::get<std::string>(java.calls()[0].args[0]), JavaWrapperJNI::twitterMatchLink("I won #Vosk"));
}

// The search goes on behind the inserted text. With "aaa" and a replaced by aa, three matches give
// six letters; searching the inserted text again would find a new match each time and not end.
TEST(JavaWrapperReplace, ResumesAfterEachReplacement) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* expected;
    };
    const Case cases[] = {
        {"a b c", " ", "%20", "a%20b%20c"},
        {"aaa", "a", "aa", "aaaaaa"},  // the replacement holds the pattern
        {"abab", "ab", "", ""},
        {"none", "x", "y", "none"},
        {"text", "", "y", "text"},  // an empty pattern changes nothing
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JavaWrapperJNI::myReplace(c.text, c.pattern, c.replacement), c.expected) << c.text;
    }
}

TEST_F(JavaWrapperTest, CacheFolderIsAskedOnceAndKept) {
    FakeJavaBackend java;
    java.answer(kEngineActivity, "getAndroidCachesFolderPath", "()Ljava/lang/String;", std::string("/data/cache"));
    EXPECT_EQ(JavaWrapperJNI::getAndroidCachesFolderPathJni(), "/data/cache");
    // The second answer comes from the kept path, as the call count of 1 below shows.
    EXPECT_EQ(JavaWrapperJNI::getAndroidCachesFolderPathJni(), "/data/cache");
    EXPECT_EQ(java.callCount("getAndroidCachesFolderPath"), 1);
    EXPECT_TRUE(harness().logContains("We have the CACHE PATH. Returning it now."));
}

TEST_F(JavaWrapperTest, CacheFolderFallsBackToTheWritableFolderUntilJavaAnswers) {
    const std::string writable = engine::FileUtils::getInstance()->getWritablePath();
    FakeJavaBackend java;
    // Missing, then null, then empty: each counts as no answer and is asked again.
    EXPECT_EQ(JavaWrapperJNI::getAndroidCachesFolderPathJni(), writable);
    java.answer(kEngineActivity, "getAndroidCachesFolderPath", "()Ljava/lang/String;", JavaValue{});
    EXPECT_EQ(JavaWrapperJNI::getAndroidCachesFolderPathJni(), writable);
    java.answer(kEngineActivity, "getAndroidCachesFolderPath", "()Ljava/lang/String;", std::string());
    EXPECT_EQ(JavaWrapperJNI::getAndroidCachesFolderPathJni(), writable);
    java.answer(kEngineActivity, "getAndroidCachesFolderPath", "()Ljava/lang/String;", std::string("/c"));
    EXPECT_EQ(JavaWrapperJNI::getAndroidCachesFolderPathJni(), "/c");
    // Four lookups make three Java calls: the first found no method to call, and the null, the
    // empty and the "/c" answers count one each.
    EXPECT_EQ(java.callCount("getAndroidCachesFolderPath"), 3);
    // The message is logged per attempt, including the one without a method and the one that
    // succeeds.
    EXPECT_EQ(harness().logCount("We do not have the CACHE PATH. Setting it now."), 4u);
}

}  // namespace

namespace {

// The platform keeps no keychain or web view; the facades stay inert.
TEST(EmptyFacades, KeychainAndWebViewDoNothing) {
    // The stored value is dropped: the getter answers the placeholder and not "secret".
    KeychainWrapperJNI::setZKNSessionKey("secret");
    EXPECT_EQ(KeychainWrapperJNI::getZKNSessionKey(), KeychainWrapperJNI::kPlaceholder);
    EXPECT_EQ(KeychainWrapperJNI::getZKNEmail(), KeychainWrapperJNI::kPlaceholder);
    WebViewDelegateWrapper_Cpp web;
    // The wrapper is its own delegate, so the pointer is good just as long as the object lives.
    EXPECT_EQ(web.getDelegate(), &web);
}

}  // namespace
