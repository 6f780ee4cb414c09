// The Java bridge against the Java stand-in in a real JVM, with -Xcheck:jni.
// The JVM loads libvosk.so through Vosk.loadLibrary (System.load); this
// program links the same library, so both see one bridge and one engine.
#include <gtest/gtest.h>
#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup/GameApplication.h"
#include "app/startup/GameShellHooks.h"
#include "app/startup/StartupHooks.h"
#include "app/FacebookWrapper.h"
#include "app/JavaBridge.h"
#include "app/JavaNames.h"
#include "app/JavaWrapperJNI.h"
#include "app/PushNotificationInfo.h"
#include "app/StoreWrapper_JNI.h"
#include "app/SettingsManager.h"
#include "app/ShellHooks.h"
#include "app/StoreWrapper_Cpp.h"
#include "engine/AudioEngine.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/GLView.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/UserDefault.h"
#include "frontend/LoginSplashScene.h"
#include "profile/IAPProduct.h"
#include "profile/sidebar/PlayerStatLayer.h"

namespace {

using javanames::kEngineActivity;
using javanames::kGameActivity;

// Both are set once, by JvmEnvironment, and used by the helpers below. A JNIEnv is valid only on
// the thread it was made for, so the helpers must run on the main thread.
JavaVM* g_vm = nullptr;
JNIEnv* g_env = nullptr;
// Emptied at the end of a test's SetUp and searched for warnings in its TearDown.
std::string g_jvmOutput;  // what the JVM printed, -Xcheck:jni warnings included

// The JVM calls this in place of vfprintf, through the option of that name. It keeps a copy of the
// text and still prints it, so a failing run shows the messages in the console too.
extern "C" jint JNICALL captureJvmOutput(FILE* stream, const char* format, va_list args) {
    va_list copy;
    // Formatting uses up a va_list, and the arguments are needed twice: once for the buffer and
    // once for the stream.
    va_copy(copy, args);
    char buffer[4096];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    // vsnprintf returns the length the full text would have had, not what it wrote. For a message
    // of 5000 bytes the buffer holds 4095 and the terminator, so the append is capped there; a
    // negative result is an error and adds nothing.
    if (n > 0) g_jvmOutput.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
    return std::vfprintf(stream, format, args);
}

// Every JNI call of the helpers is followed by this, as -Xcheck:jni demands.
void check(const char* what) {
    // A pending exception makes most further JNI calls invalid, so it is printed and cleared
    // before the failure is recorded. The failure is not fatal: the caller goes on.
    if (g_env->ExceptionCheck()) {
        g_env->ExceptionDescribe();
        g_env->ExceptionClear();
        ADD_FAILURE() << "Java exception in " << what;
    }
}

// Takes the name with slashes, or an array descriptor such as the one javaTable uses. The caller
// owns the local reference. A missing class gives null and a recorded failure.
jclass findClass(const char* name) {
    jclass c = g_env->FindClass(name);
    check(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Small JNI helpers for setting the stand-in's answers and reading its log.
template <class Fn>
void withClass(const char* name, Fn fn) {
    // The main thread does not return into Java, which would free local references by itself, so
    // the class reference is deleted here once fn is done. Without the class fn is not run;
    // findClass has already recorded the failure.
    jclass c = findClass(name);
    if (!c) return;
    fn(c);
    g_env->DeleteLocalRef(c);
}

// F is the JNI type code for float. The class can be chosen because the length of an effect is
// kept in the engine's activity, not the game's.
void setFloat(const char* field, float v, const char* className = kGameActivity) {
    withClass(className, [&](jclass c) {
        jfieldID id = g_env->GetStaticFieldID(c, field, "F");
        check(field);
        g_env->SetStaticFloatField(c, id, v);
    });
}

// Z is the JNI type code for boolean; B would mean byte.
void setBool(const char* field, bool v) {
    withClass(kGameActivity, [&](jclass c) {
        jfieldID id = g_env->GetStaticFieldID(c, field, "Z");
        check(field);
        g_env->SetStaticBooleanField(c, id, v ? JNI_TRUE : JNI_FALSE);
    });
}

// Builds the string from UTF-16 units and a length. NewStringUTF expects modified UTF-8, in which
// characters beyond U+FFFF are written differently from standard UTF-8. The caller deletes the
// reference.
jstring javaString(const std::u16string& s) {
    return g_env->NewString(reinterpret_cast<const jchar*>(s.data()), static_cast<jsize>(s.size()));
}

// The length counts UTF-16 units, so a character beyond U+FFFF takes two. The region is copied
// into our own buffer, which leaves nothing to release, and a null string reads as empty.
std::u16string units(jstring s) {
    if (!s) return {};
    std::u16string out(static_cast<std::size_t>(g_env->GetStringLength(s)), u'\0');
    g_env->GetStringRegion(s, 0, static_cast<jsize>(out.size()), reinterpret_cast<jchar*>(out.data()));
    return out;
}

// The value is a pointer so that a test can store a Java null, which differs from an empty string.
void setString(const char* className, const char* field, const std::u16string* value) {
    withClass(className, [&](jclass c) {
        jstring s = value ? javaString(*value) : nullptr;
        jfieldID id = g_env->GetStaticFieldID(c, field, "Ljava/lang/String;");
        check(field);
        g_env->SetStaticObjectField(c, id, s);
        if (s) g_env->DeleteLocalRef(s);
    });
}

// The static field keeps the new array alive in Java, so the local reference can go at once.
void setLaunchOptions(const std::vector<jint>& options) {
    withClass(kGameActivity, [&](jclass c) {
        jintArray a = g_env->NewIntArray(static_cast<jsize>(options.size()));
        g_env->SetIntArrayRegion(a, 0, static_cast<jsize>(options.size()), options.data());
        jfieldID id = g_env->GetStaticFieldID(c, "launchOptions", "[I");
        check("launchOptions");
        g_env->SetStaticObjectField(c, id, a);
        g_env->DeleteLocalRef(a);
    });
}

template <class... A>
void callStaticVoid(const char* className, const char* name, const char* sig, A... args) {
    withClass(className, [&](jclass c) {
        jmethodID m = g_env->GetStaticMethodID(c, name, sig);
        check(name);
        // A fatal assertion returns from the lambda alone, so withClass still frees the class.
        ASSERT_NE(m, nullptr) << name;
        g_env->CallStaticVoidMethod(c, m, args...);
        check(name);
    });
}

std::u16string callLog() {
    std::u16string log;
    withClass(kGameActivity, [&](jclass c) {
        jmethodID m = g_env->GetStaticMethodID(c, "callLog", "()Ljava/lang/String;");
        check("callLog");
        auto s = static_cast<jstring>(g_env->CallStaticObjectMethod(c, m));
        check("callLog");
        log = units(s);
        g_env->DeleteLocalRef(s);
    });
    return log;
}

// Looks for a piece of text, not a whole line. A line containing a line break can thus check that
// two calls followed each other directly.
bool logHas(const std::u16string& line) { return callLog().find(line) != std::u16string::npos; }

// A static String method of the game's activity, read back as UTF-16.
std::u16string callStringMethod(const char* name) {
    // A Java null comes back as empty text, so the two cannot be told apart here.
    std::u16string out;
    withClass(kGameActivity, [&](jclass c) {
        jmethodID m = g_env->GetStaticMethodID(c, name, "()Ljava/lang/String;");
        check(name);
        auto s = static_cast<jstring>(g_env->CallStaticObjectMethod(c, m));
        check(name);
        out = units(s);
        if (s) g_env->DeleteLocalRef(s);
    });
    return out;
}

// A static method of the game's activity taking texts (no text: null).
void callWithTexts(const char* name, const char* sig, std::initializer_list<const char16_t*> texts) {
    // The number of arguments is known only at run time, so they are collected as jvalues for the
    // array form of the call.
    std::vector<jvalue> args;
    for (const char16_t* t : texts) {
        jvalue v{};
        v.l = t ? javaString(t) : nullptr;
        args.push_back(v);
    }
    withClass(kGameActivity, [&](jclass c) {
        jmethodID m = g_env->GetStaticMethodID(c, name, sig);
        check(name);
        ASSERT_NE(m, nullptr) << name;
        g_env->CallStaticVoidMethodA(c, m, args.data());
        check(name);
    });
    // Freed outside the lambda, so that it also happens when the assertion on the method ended the
    // lambda early.
    for (jvalue& v : args)
        if (v.l) g_env->DeleteLocalRef(v.l);
}

// A Java String[][]; a null row where the row is nothing.
jobjectArray javaTable(const std::vector<std::optional<std::vector<std::u16string>>>& rows) {
    // The outer array's elements are themselves String arrays, so it needs the class of String[],
    // while a row needs the class of String.
    jclass stringClass = findClass("java/lang/String");
    jclass rowClass = findClass("[Ljava/lang/String;");
    jobjectArray table = g_env->NewObjectArray(static_cast<jsize>(rows.size()), rowClass, nullptr);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The table was created with null in all places, so skipping a row leaves a null there.
        if (!rows[i]) continue;
        jobjectArray row = g_env->NewObjectArray(static_cast<jsize>(rows[i]->size()), stringClass, nullptr);
        for (std::size_t j = 0; j < rows[i]->size(); ++j) {
            jstring s = javaString((*rows[i])[j]);
            g_env->SetObjectArrayElement(row, static_cast<jsize>(j), s);
            // Deleted inside the loop, since the row now holds the string and the local references
            // would otherwise pile up with the size of the table.
            g_env->DeleteLocalRef(s);
        }
        g_env->SetObjectArrayElement(table, static_cast<jsize>(i), row);
        g_env->DeleteLocalRef(row);
    }
    g_env->DeleteLocalRef(rowClass);
    g_env->DeleteLocalRef(stringClass);
    // The caller owns this reference; the deliver helper in the price table test deletes it.
    return table;
}

// Observes one notification name and keeps what was posted with it.
class Heard : public engine::Ref {
public:
    // Listening starts here, so the object must exist before the event it is meant to catch. The
    // null at the end asks for posts from any sender.
    explicit Heard(const char* name) {
        engine::NotificationCenter::getInstance()->addObserver(this, engine::callfuncO_selector(&Heard::on), name,
                                                               nullptr);
    }
    // Without this the centre would keep a selector for an object that is gone.
    ~Heard() override { engine::NotificationCenter::getInstance()->removeAllObservers(this); }
    // Grows by one for each post, also for one without an object, so its size is the number of
    // posts. The RefPtr keeps the object alive after the post is over.
    std::vector<engine::RefPtr<engine::Ref>> objects;

private:
    void on(engine::Ref* object) { objects.emplace_back(object); }
};

// Gives a readable marker when the object is no array or the entry no string, so the comparison
// fails with a message instead of a crash. The index must lie within the array.
std::string textAt(engine::Ref* array, std::size_t i) {
    auto* a = dynamic_cast<engine::Array*>(array);
    auto* s = a ? dynamic_cast<engine::String*>(a->objectAtIndex(i)) : nullptr;
    return s ? s->getString() : "<none>";
}

// Runs once before the first test: starts the JVM, then has Java load the library, which hands the
// VM to the bridge.
class JvmEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The options below point into this string, so it must live until the JVM has been
        // created.
        std::string classPath = "-Djava.class.path=" VOSK_JAR;
        JavaVMOption options[] = {
            {const_cast<char*>(classPath.c_str()), nullptr},
            {const_cast<char*>("-Xcheck:jni"), nullptr},
            {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&captureJvmOutput)},
        };
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = sizeof options / sizeof options[0];
        args.options = options;
        // An option the JVM does not know makes the start fail, so -Xcheck:jni cannot be dropped
        // silently.
        args.ignoreUnrecognized = JNI_FALSE;
        // A failure leaves g_env null, which the check at the top of JvmTest::SetUp reports.
        ASSERT_EQ(JNI_CreateJavaVM(&g_vm, reinterpret_cast<void**>(&g_env), &args), JNI_OK);

        // Loading goes through Java because System.load is what ties the exported natives to the
        // Java classes; linking the library to this program would not do that.
        jstring path = g_env->NewStringUTF(VOSK_LIBRARY);
        callStaticVoid(kGameActivity, "loadLibrary", "(Ljava/lang/String;)V", path);
        g_env->DeleteLocalRef(path);
    }
    // The VM stays until the process ends: a JVM cannot be created twice.
};

class JvmTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(g_env, nullptr);
        callStaticVoid(kGameActivity, "reset", "()V");
        // A data folder of the test's own, so each starts without a credential key.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dataFolder_ = ::testing::TempDir() + "vosk-jvm-tests/data-" + info->test_suite_name() + "." + info->name();
        // A key from an earlier run of the same test would still be here, as the folder's name
        // depends only on the suite and the test.
        std::filesystem::remove_all(dataFolder_);
        setDataFolder(dataFolder_);
        // Settings are kept in memory, so nothing stored by an earlier run is read and nothing is
        // left on disk.
        engine::UserDefault::getInstance()->setInMemory();
        engine::FileUtils::getInstance()->setWritablePath(::testing::TempDir() + "vosk-jvm-tests/");
        // The bridge remembers the folder after asking once; without this a test would see the
        // answer given to an earlier one.
        JavaWrapperJNI::resetCachesFolderPath();
        g_jvmOutput.clear();
        // The sink captures this fixture, so TearDown must take it out before the fixture is
        // destroyed.
        engine::platform::setLogSink([this](engine::platform::LogLevel, std::string_view tag, std::string_view text) {
            log_ += std::string(tag) + ": " + std::string(text) + "\n";
        });
    }

    void TearDown() override {
        engine::platform::setLogSink({});
        // The exception is checked before it is cleared: the test that left it fails, and the next
        // one starts without it.
        EXPECT_FALSE(g_env->ExceptionCheck()) << "a Java exception was left pending";
        g_env->ExceptionClear();
        // With -Xcheck:jni the JVM prints a warning for a broken JNI rule and goes on, so the text
        // has to be searched to turn it into a failure.
        EXPECT_EQ(g_jvmOutput.find("WARNING"), std::string::npos) << g_jvmOutput;
    }

    // Also used in the middle of a test, to act as another device with a key of its own.
    static void setDataFolder(const std::string& folder) {
        jstring path = g_env->NewStringUTF(folder.c_str());
        callStaticVoid(kGameActivity, "setDataFolder", "(Ljava/lang/String;)V", path);
        g_env->DeleteLocalRef(path);
    }
    std::string keyFile() const { return dataFolder_ + "/credential-key"; }

    std::string log_;
    std::string dataFolder_;
};

// OnLoad ran in the copy of the library the JVM loaded, so this holds only if the program and the
// JVM share one copy.
TEST_F(JvmTest, OnLoadHandedTheVmToTheBridge) { EXPECT_EQ(JavaBridge::javaVM(), g_vm); }

TEST_F(JvmTest, AnswersComeFromJava) {
    // Fresh device answers first, then changed ones.
    EXPECT_FLOAT_EQ(JavaWrapperJNI::getDeviceBasedUIScaleJni(), 1.0f);
    EXPECT_TRUE(JavaWrapperJNI::shouldWeShowGooglePlusLoginPromptJni());
    setFloat("deviceBasedUIScale", 1.5f);
    setFloat("designResolutionScale", 1.2f);
    setBool("useLowResUnits", false);
    setBool("facebookInstalled", true);
    setBool("twitterInstalled", true);
    setBool("googlePlusSignedIn", true);
    setBool("showGooglePlusLoginPrompt", false);
    setBool("vungleAvailable", false);
    // The settings manager is asked here, not the bridge, to show that it passes the Java answers
    // on.
    EXPECT_FLOAT_EQ(SettingsManager::sharedInstance()->getDeviceBasedUIScale(), 1.5f);
    EXPECT_FLOAT_EQ(SettingsManager::sharedInstance()->getDeviceBasedDesignResolutionScale(), 1.2f);
    EXPECT_FALSE(SettingsManager::sharedInstance()->shouldDeviceUseLowResUnits());
    EXPECT_TRUE(JavaWrapperJNI::isFacebookAppInstalledJni());
    EXPECT_TRUE(JavaWrapperJNI::isTwitterAppInstalledJni());
    EXPECT_TRUE(JavaWrapperJNI::isGooglePlusSignedInJni());
    EXPECT_FALSE(JavaWrapperJNI::shouldWeShowGooglePlusLoginPromptJni());
    // The argument and the answer differ on purpose: true went in, as the log shows, and the false
    // comes from Java.
    EXPECT_FALSE(JavaWrapperJNI::vungleAvailableJni(true));
    EXPECT_TRUE(logHas(u"vungleAvailable(true)"));

    // Every call without a result reaches its method.
    JavaWrapperJNI::openFacebookPageJni();
    JavaWrapperJNI::openTwitterPageJni();
    JavaWrapperJNI::openThornvaleQXAinPlayStoreJni();
    JavaWrapperJNI::openVorksInPlayStoreJni();
    JavaWrapperJNI::showRatingAlertJni();
    JavaWrapperJNI::googlePlusSignInJni();
    JavaWrapperJNI::googlePlusSignOutJni();
    JavaWrapperJNI::showGooglePlayAchievementsJni();
    JavaWrapperJNI::toggleHDStatusJni();
    JavaWrapperJNI::initializeVungleJni();
    JavaWrapperJNI::showVungleJni(false);
    JavaWrapperJNI::sendFlurryEventJni("match_end");
    JavaWrapperJNI::reportGooglePlayIncrementalAchievementJni("friends", 3);
    JavaWrapperJNI::openFeedbackEmailJni("1.0.0");
    JavaWrapperJNI::openFeedbackEmailJni();
    // This one has no Java method of its own name: it arrives as openURL, the last of the expected
    // lines.
    JavaWrapperJNI::openQXAJni();
    for (const char16_t* line :
         {u"openFacebookPage()", u"openTwitterPage()", u"openThornvaleQXAinPlayStore()", u"openVorksInPlayStore()",
          u"showRatingAlert()", u"googlePlusSignIn()", u"googlePlusSignOut()", u"showGooglePlayAchievements()",
          u"toggleHDStatus()", u"initializeVungle()", u"showVungle(false)", u"sendFlurryEvent(match_end)",
          u"reportGooglePlayIncrementalAchievement(friends,3)", u"openFeedbackEmail(1.0.0)", u"openFeedbackEmail()",
          u"openURL(https://www.marrowlight.com/thornvale-qxa)"}) {
        // The text is narrowed unit by unit for the message, which works because the expected
        // lines are plain ASCII.
        EXPECT_TRUE(logHas(line)) << std::string(line, line + std::char_traits<char16_t>::length(line));
    }
}

TEST_F(JvmTest, StringsKeepEveryCharacterBothWays) {
    // Covers UTF-8 lengths of two, three and four bytes. The last character is a surrogate pair in
    // Java, and modified UTF-8 would spell it with six bytes instead of the four expected here.
    const std::u16string version = u"v2 \u00E9 \u20AC \U0001F600";
    setString(kGameActivity, "versionString", &version);
    EXPECT_EQ(JavaWrapperJNI::getVersionStringJni(), "v2 \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
    // A Java null must become empty text, as a std::string cannot hold null.
    setString(kGameActivity, "versionString", nullptr);
    EXPECT_EQ(JavaWrapperJNI::getVersionStringJni(), "");

    JavaWrapperJNI::reportGooglePlayAchievementJni("ach \xF0\x9F\x98\x80 \xC3\xBC");
    EXPECT_TRUE(logHas(u"reportGooglePlayAchievement(ach \U0001F600 \u00FC)"));
    JavaWrapperJNI::createTwitterMatchMessageJni("I won #Vosk");
    EXPECT_TRUE(logHas(u"openURL(twitter://post?message=I%20won+%23Vosk+%40MarrowlightGames)"));

    // String arrays, as the billing bridge hands over its product list.
    EXPECT_TRUE(JavaBridge::call(
        kGameActivity, "initProductInfoWithID", "([Ljava/lang/String;[Ljava/lang/String;)V",
        {std::vector<std::string>{"gold.small", "gold.\xF0\x9F\x98\x80"}, std::vector<std::string>{"1", ""}}));
    EXPECT_TRUE(logHas(u"initProductInfoWithID(gold.small|gold.\U0001F600,1|)"));
}

TEST_F(JvmTest, MissingClassOrMethodAnswersTheDefault) {
    EXPECT_FALSE(JavaBridge::call(kGameActivity, "noSuchMethod", "()V"));
    // A failed lookup raises a Java exception inside JNI. The bridge has to clear it, or the next
    // JNI call would run with it pending.
    EXPECT_FALSE(g_env->ExceptionCheck());
    EXPECT_FLOAT_EQ(JavaBridge::callFloat("com/marrowlight/vosk/NoSuchClass", "getDeviceBasedUIScale", "()F", 1.0f),
                    1.0f);
    EXPECT_FALSE(g_env->ExceptionCheck());
    // The right name with another signature is another method.
    EXPECT_FALSE(JavaBridge::call(kGameActivity, "getDeviceBasedUIScale", "()I"));
    EXPECT_FALSE(g_env->ExceptionCheck());
    // The bridge goes on working.
    EXPECT_EQ(JavaWrapperJNI::getVersionStringJni(), "1.0.0");
}

TEST_F(JvmTest, ThrowingMethodAnswersTheDefault) {
    // Java would answer 2.0, so the 1.0 below can come only from the bridge's default.
    setFloat("deviceBasedUIScale", 2.0f);
    const std::u16string name = u"getDeviceBasedUIScale";
    // The field throwIn names the method that is to throw. The call is still logged, which shows
    // that it reached Java and did not fail earlier.
    setString(kGameActivity, "throwIn", &name);
    EXPECT_FLOAT_EQ(JavaWrapperJNI::getDeviceBasedUIScaleJni(), 1.0f);
    EXPECT_FALSE(g_env->ExceptionCheck());
    EXPECT_TRUE(logHas(u"getDeviceBasedUIScale()"));

    const std::u16string launch = u"getLaunchOptions";
    setString(kGameActivity, "throwIn", &launch);
    // These options would be there to read, but the method throws before handing them over. The
    // target is set to none first, so an unchanged value shows that nothing was applied.
    setLaunchOptions({5, 0, 0, 0});
    PlayerStatLayer::sharedLayer()->setSceneTarget(SceneTargetNone, 0);
    GameApplication::getLaunchOptionsJni();
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSceneTarget(), SceneTargetNone);

    const std::u16string encrypt = u"encryptString";
    setString(kGameActivity, "throwIn", &encrypt);
    SettingsManager::sharedInstance()->setZKNPass("pw-thrown");
    // When sealing fails, empty text is stored and the password is given up, not written in the
    // clear. The fallback "absent" shows that the key really was written.
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey(SettingsManager::kZKNPassword, "absent"), "");

    // With throwing switched off the same call gives Java's 2.0 again: the bridge did not hold on
    // to the default.
    setString(kGameActivity, "throwIn", nullptr);
    EXPECT_FLOAT_EQ(JavaWrapperJNI::getDeviceBasedUIScaleJni(), 2.0f);
    EXPECT_EQ(log_.find("pw-thrown"), std::string::npos);
}

TEST_F(JvmTest, SecretsAreStoredThroughTheJavaCipher) {
    // Pairs the name a secret is stored under with its setter and getter, so that all three
    // secrets go through the same checks.
    struct Key {
        const char* name;
        void (SettingsManager::*set)(const char*);
        std::string (SettingsManager::*get)();
    };
    const Key keys[] = {
        {SettingsManager::kZKNSessionKey, &SettingsManager::setZKNSessionKey, &SettingsManager::ZKNSessionKey},
        {SettingsManager::kZKNPassword, &SettingsManager::setZKNPass, &SettingsManager::ZKNPass},
        {SettingsManager::kFBAccessToken, &SettingsManager::setFBAccessToken, &SettingsManager::FBAccessToken},
    };
    // Has a two-byte and a four-byte character, so the cipher's way through Java must keep more
    // than ASCII.
    const char* plain = "p\xC3\xA4ss \xF0\x9F\x98\x80";
    SettingsManager* settings = SettingsManager::sharedInstance();
    // SetUp emptied the data folder and reading or storing a secret has not happened yet, so there
    // can be no key.
    EXPECT_FALSE(std::filesystem::exists(keyFile()));
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        (settings->*k.set)(plain);
        // Read straight from the store, past the getter that would open it, to see what is really
        // kept.
        const std::string stored = engine::UserDefault::getInstance()->getStringForKey(k.name);
        EXPECT_FALSE(stored.empty());
        EXPECT_EQ(stored.find("p\xC3\xA4ss"), std::string::npos);
        EXPECT_EQ((settings->*k.get)(), plain);
        // A fresh nonce each time: the same value is sealed differently.
        (settings->*k.set)(plain);
        // Compared with the first sealed form while both open to the same text. Code must
        // therefore not compare stored values to find out whether a secret changed.
        EXPECT_NE(engine::UserDefault::getInstance()->getStringForKey(k.name), stored);
        EXPECT_EQ((settings->*k.get)(), plain);
    }
    // The key was made on first use, in the data folder, for its owner alone.
    ASSERT_TRUE(std::filesystem::exists(keyFile()));
    // The mask leaves just the permission bits for owner, group and others, and drops special bits
    // such as set-user-id.
    EXPECT_EQ(std::filesystem::status(keyFile()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(std::filesystem::file_size(keyFile()), 32u);
    // The call log and the log say that the calls happened, never what passed.
    EXPECT_TRUE(logHas(u"encryptString(hidden)"));
    EXPECT_TRUE(logHas(u"decryptString(hidden)"));
    EXPECT_EQ(callLog().find(u"p\u00E4ss"), std::u16string::npos);
    EXPECT_EQ(log_.find(plain), std::string::npos);
}

// A stored secret reads back only with the key it was sealed under; anything
// else reads as empty, so the login screen asks again.
TEST_F(JvmTest, StoredSecretsNeedTheirKeyFile) {
    // The password is sealed, then the stored value or the key file is changed in one way at a
    // time. A refusal must read as empty, leave no Java exception pending and turn automatic login
    // off.
    SettingsManager* settings = SettingsManager::sharedInstance();
    auto* store = engine::UserDefault::getInstance();
    settings->setZKNEmail("pilot@example.com");
    settings->setZKNPass("tern-and-gale");
    // Automatic login needs the email and a password that can be opened, which makes it a second
    // witness for each refusal below.
    ASSERT_TRUE(settings->canZKNAutoLogin());
    const std::string sealed = store->getStringForKey(SettingsManager::kZKNPassword);

    // Sealed under another device's key: the same value in another data folder.
    setDataFolder(dataFolder_ + "-other");
    // The other folder is emptied while it is the current one, so the next store has to make a new
    // key there.
    std::filesystem::remove_all(dataFolder_ + "-other");
    settings->setZKNPass("tern-and-gale");
    const std::string sealedElsewhere = store->getStringForKey(SettingsManager::kZKNPassword);
    // Back to the first folder, whose key sealed the value kept above. From here the second value
    // is foreign.
    setDataFolder(dataFolder_);

    std::string tampered = sealed;
    // Swaps one character in the middle for another base64 letter, B if it was A and otherwise A.
    // It is sure to differ and still decodes, so the refusal comes from the cipher's own check.
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
    // The short form keeps three characters of prefix and 16 of base64, which decode to 12 bytes.
    // The plain text is in the list because a value without the sealed form must not be handed
    // back as it is.
    const struct {
        const char* what;
        std::string stored;
    } refused[] = {
        {"another key", sealedElsewhere}, {"the old stand-in's form", "t1:HBgFQxRMGh0="},
        {"changed on disk", tampered},    {"cut short", sealed.substr(0, 3 + 16)},
        {"not base64", "g1:not*base64"},  {"the plain text", "tern-and-gale"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        // Written past the setter, which would seal it.
        store->setStringForKey(SettingsManager::kZKNPassword, r.stored);
        EXPECT_EQ(settings->ZKNPass(), "");
        EXPECT_FALSE(settings->canZKNAutoLogin());
    }
    EXPECT_FALSE(g_env->ExceptionCheck());

    // The refusals did not harm the key: the first sealed value still opens.
    store->setStringForKey(SettingsManager::kZKNPassword, sealed);
    EXPECT_EQ(settings->ZKNPass(), "tern-and-gale");
    // Without the key file the stored value is of no use; storing again makes a new key.
    std::filesystem::remove(keyFile());
    // Takes effect at once, so the key is read from its file and not remembered between calls.
    EXPECT_EQ(settings->ZKNPass(), "");
    EXPECT_FALSE(settings->canZKNAutoLogin());
    settings->setZKNPass("tern-and-gale");
    EXPECT_EQ(settings->ZKNPass(), "tern-and-gale");
    // The new value was sealed under a new key, so the old sealed form is lost for good.
    EXPECT_NE(store->getStringForKey(SettingsManager::kZKNPassword), sealed);

    // A key left readable by others is kept, and made its owner's alone.
    namespace fs = std::filesystem;
    // Adds read access for group and others. The next read must both open the secret and take that
    // access away again.
    fs::permissions(keyFile(), fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    EXPECT_EQ(settings->ZKNPass(), "tern-and-gale");
    EXPECT_EQ(fs::status(keyFile()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // A key file that holds no key reads nothing and is replaced by the next store.
    fs::resize_file(keyFile(), 5);
    // Five bytes are no key. Reading does not repair the file; the store that follows writes a
    // full one of 32 bytes.
    EXPECT_EQ(settings->ZKNPass(), "");
    settings->setZKNPass("tern-and-gale");
    EXPECT_EQ(fs::file_size(keyFile()), 32u);
    EXPECT_EQ(settings->ZKNPass(), "tern-and-gale");
    EXPECT_EQ(log_.find("tern-and-gale"), std::string::npos);
    EXPECT_EQ(callLog().find(u"tern-and-gale"), std::u16string::npos);
}

TEST_F(JvmTest, CacheFolderIsAskedOnce) {
    const std::u16string folder = u"/data/data/com.marrowlight.vosk/cache";
    // The folder is the engine activity's answer, not the game activity's.
    setString(kEngineActivity, "cachesFolderPath", &folder);
    EXPECT_EQ(JavaWrapperJNI::getAndroidCachesFolderPathJni(), "/data/data/com.marrowlight.vosk/cache");
    EXPECT_EQ(JavaWrapperJNI::getAndroidCachesFolderPathJni(), "/data/data/com.marrowlight.vosk/cache");
    const std::u16string log = callLog();
    // The first and the last match are at the same place, so two requests led to one call in Java.
    EXPECT_EQ(log.find(u"getAndroidCachesFolderPath()"), log.rfind(u"getAndroidCachesFolderPath()"));
}

TEST_F(JvmTest, AnEffectsLengthIsTheEngineActivitysAnswer) {
    EXPECT_FLOAT_EQ(JavaWrapperJNI::durationOfEffectJni("Hit.ogg"), -1.0f);
    setFloat("effectDuration", 2.5f, kEngineActivity);
    EXPECT_FLOAT_EQ(JavaWrapperJNI::durationOfEffectJni("Hit.ogg"), 2.5f);
    EXPECT_TRUE(logHas(u"durationOfEffect(Hit.ogg)"));
}

// The Java renderer starts the game through the exported natives.
TEST_F(JvmTest, RendererNativesStartTheGame) {
    // Without a running director or a view from an earlier test, the first surface has to start
    // the game.
    engine::Director::resetForTests();
    engine::GLView::sharedOpenGLView()->reset();
    setFloat("designResolutionScale", 1.2f);
    setLaunchOptions({0, 9, 0, 0});

    // The surface is reported upright, 800 by 1280. The larger side becomes the width, so the
    // frame is 1280 by 800.
    callStaticVoid(javanames::kRenderer, "onSurfaceCreated", "(II)V", jint(800), jint(1280));
    auto* director = engine::Director::sharedDirector();
    // The start only queues the first scene; it takes a pass of the main loop to make it the
    // running one.
    director->mainLoop(1.0f / 60);
    callStaticVoid(javanames::kRenderer, "onDrawFrame", "()V");

    ASSERT_NE(director->getOpenGLView(), nullptr);
    EXPECT_EQ(director->getOpenGLView()->getFrameSize(), engine::Size(1280, 800));
    EXPECT_FLOAT_EQ(GameApplication::resolutionMultiplier, 1.21f);
    // The window size is the frame divided by the multiplier: 1280 / 1.21 is about 1057.9.
    EXPECT_FLOAT_EQ(director->getWinSize().width, 1280 / 1.21f);
    // The 9 in the second launch option selects the multiplayer lobby and is passed on as its
    // data.
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSceneTarget(), SceneTargetMultiplayerLobby);
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSceneTargetData(), 9);
    ASSERT_NE(director->getRunningScene(), nullptr);
    EXPECT_NE(dynamic_cast<LoginSplashScene*>(director->getRunningScene()->getChildByTag(100)), nullptr);
    EXPECT_NE(log_.find("Height is Larger"), std::string::npos);

    // A new surface finds the view in place: nothing changes.
    ApplicationBase* app = ApplicationBase::sharedApplication();
    // The 640 by 480 of the second surface are ignored: the application and the frame size stay as
    // they were.
    callStaticVoid(javanames::kRenderer, "onSurfaceCreated", "(II)V", jint(640), jint(480));
    EXPECT_EQ(ApplicationBase::sharedApplication(), app);
    EXPECT_EQ(director->getOpenGLView()->getFrameSize(), engine::Size(1280, 800));
    // The two calls stand directly after each other in the log: the scale is asked for first, then
    // the launch options.
    EXPECT_TRUE(logHas(u"getDeviceBasedDesignResolutionScale()\ngetLaunchOptions()"));
}

// The game's callbacks, each once, as the stand-in's own flows and events
// call them: what a device would report later comes on the next frame.
// Start-up's answers with a busy layer that records its texts ("-" for a
// removal).
struct RecordedBusyLayer : GameShellHooks {
    explicit RecordedBusyLayer(std::vector<std::string>& calls) : calls(calls) {}
    void showBusyLayer(engine::Node*, const std::string& text, bool) override { calls.push_back(text); }
    void removeBusyLayer(engine::Node*) override { calls.push_back("-"); }
    std::vector<std::string>& calls;
};

class JvmCallbackTest : public JvmTest {
protected:
    void SetUp() override {
        JvmTest::SetUp();
        engine::Director::resetForTests();
        engine::NotificationCenter::getInstance()->reset();
        engine::AudioEngine::sharedEngine()->reset();
        StartupHooks::install();
        // Installed after the start-up hooks so that the recorder is the one in use.
        ShellHooks::install(std::make_unique<RecordedBusyLayer>(busy_));
        director_ = engine::Director::sharedDirector();
        menu_ = engine::Scene::create();
        director_->runWithScene(menu_);
        // A second scene lies on top of the menu, so that closing it has something to return to.
        // The loop below makes the change take effect.
        director_->pushScene(engine::Scene::create());
        director_->mainLoop(1.0f / 60);
    }

    void TearDown() override {
        // The recorder writes into busy_, which goes away with the fixture, so it is taken out
        // first. The observers follow while the engine is still up, and the base class comes last
        // because it owns the log sink.
        ShellHooks::install(nullptr);
        heard_.clear();
        engine::Director::resetForTests();
        JvmTest::TearDown();
    }

    // One frame of the Java renderer and of the engine.
    void frame() {
        callStaticVoid(javanames::kRenderer, "onDrawFrame", "()V");
        director_->mainLoop(1.0f / 60);
    }

    Heard& heard(const char* name) {
        // Gives the existing observer for the name or creates one. Asking after the event would
        // create a new and empty one, so tests name their notifications before they start.
        for (auto& [n, h] : heard_)
            if (n == name) return *h;
        heard_.emplace_back(name, new Heard(name));
        // The object starts with a count of one and the RefPtr adds its own, so this leaves the
        // RefPtr as the single owner. References returned earlier stay valid when the vector
        // grows, as only the pointers move.
        heard_.back().second->release();
        return *heard_.back().second;
    }

    engine::Director* director_ = nullptr;
    engine::Scene* menu_ = nullptr;
    std::vector<std::string> busy_;
    std::vector<std::pair<std::string, engine::RefPtr<Heard>>> heard_;
};

TEST_F(JvmCallbackTest, FacebookPushAdsRatingClosingAndPausing) {
    // Creates the observers up front; later calls with these names find the same ones.
    for (const char* name : {"fbinit", "fbcancelled", "PushNotificationChat", "AdRemovedWithoutPlayback"}) heard(name);
    // Has a character outside ASCII, so a wrong conversion would show in the session key.
    const std::u16string token = u"EAAJ-jvm-t\u00F6ken";
    const std::string tokenUtf8 = "EAAJ-jvm-t\xC3\xB6ken";
    setString(kGameActivity, "facebookAccessToken", &token);

    FacebookWrapper::FacebookAuthorize();
    EXPECT_EQ(heard("fbinit").objects.size(), 0u);  // the answer comes with the next frame
    frame();
    EXPECT_EQ(heard("fbinit").objects.size(), 1u);
    EXPECT_EQ(FacebookWrapper::FBSessionKey(), tokenUtf8);
    EXPECT_EQ(FacebookWrapper::FBID(), "100009");
    // The token is usable through the wrapper, yet what is stored does not contain it.
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey(SettingsManager::kFBAccessToken).find(tokenUtf8),
              std::string::npos);
    EXPECT_TRUE(FacebookWrapper::IsFBLoggedIn());

    FacebookWrapper::LogoutFacebook();
    frame();
    EXPECT_FALSE(FacebookWrapper::IsFBLoggedIn());
    EXPECT_EQ(FacebookWrapper::FBID(), "");

    // The next authorisation is turned down, which must arrive as fbcancelled.
    setBool("facebookLoginSucceeds", false);
    FacebookWrapper::FacebookAuthorize();
    frame();
    EXPECT_EQ(heard("fbcancelled").objects.size(), 1u);

    callWithTexts("pushRegistered", "(Ljava/lang/String;)V", {u"reg-\u00E9-1"});
    // Push callbacks take effect within the call itself; no frame is needed, unlike with the login
    // above.
    EXPECT_EQ(SettingsManager::sharedInstance()->APNToken(), "reg-\xC3\xA9-1");
    callStaticVoid(kGameActivity, "pushChat", "(I)V", jint(42));
    ASSERT_EQ(heard("PushNotificationChat").objects.size(), 1u);
    auto* chat = dynamic_cast<PushNotificationInfo*>(heard("PushNotificationChat").objects[0].get());
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->matchId, 42);
    callStaticVoid(kGameActivity, "pushChallenge", "(Z)V", jboolean(JNI_TRUE));
    callStaticVoid(kGameActivity, "pushYourTurn", "(Z)V", jboolean(JNI_FALSE));
    // The challenge with true and the turn with false together play this effect once.
    EXPECT_EQ(engine::AudioEngine::sharedEngine()->countCalls("playEffect BRFD_SFX_Dirur_Attack_01.ogg"), 1u);

    setBool("adPlayedBack", false);
    JavaWrapperJNI::showVungleJni(true);
    frame();
    EXPECT_EQ(heard("AdRemovedWithoutPlayback").objects.size(), 1u);

    const std::u16string rated = u"rated";
    const std::u16string version = u"2.0.1";
    setString(kGameActivity, "ratingAnswer", &rated);
    setString(kGameActivity, "versionString", &version);
    JavaWrapperJNI::showRatingAlertJni();
    frame();
    // A rated answer stores the version the game has at that moment, not just the fact, and does
    // not count as declining.
    EXPECT_EQ(SettingsManager::sharedInstance()->getVersionRated(), "2.0.1");
    EXPECT_FALSE(SettingsManager::sharedInstance()->hasDeclinedToRate());

    callStaticVoid(kGameActivity, "pauseRequested", "()V");
    EXPECT_TRUE(director_->isPaused());
    // Resumed before the loop runs again, so that the close request is handled by a running
    // director.
    director_->resume();
    callStaticVoid(kGameActivity, "closeRequested", "()V");
    director_->mainLoop(1.0f / 60);
    // The pushed scene was closed and the menu below it is back, after one pass of the loop.
    EXPECT_EQ(director_->getRunningScene(), menu_);

    EXPECT_EQ(log_.find(tokenUtf8), std::string::npos);
    EXPECT_EQ(log_.find("reg-"), std::string::npos);
}

TEST_F(JvmCallbackTest, BillingFlowWithTheStandIn) {
    for (const char* name : {"StoreInfoUpdated", "OnStoreVerifying", "OnStorePurchaseVerified"}) heard(name);
    auto& products = IAPProduct::getProductList();
    products.clear();
    products.emplace_back("vosk.silver", "Silver", 1, 2, 1, 1, 0, 0, 0);
    // Store type 3 is not billed through Java, so this product gets no price and is missing from
    // the ids sent.
    products.emplace_back("vosk.banner", "Banner", 3, 3, 2, 2, 0, 0, 0);
    products.emplace_back("vosk.lodestone", "Lodestones", 1, 2, 2, 3, 0, 0, 0);
    callWithTexts("setStorePrice", "(Ljava/lang/String;Ljava/lang/String;)V", {u"vosk.silver", u"$0.99"});
    callWithTexts("setStorePrice", "(Ljava/lang/String;Ljava/lang/String;)V", {u"vosk.lodestone", u"4,99 \u20AC"});
    // The price state outlives a test. If it were still fetched from an earlier one, the sync
    // below would send nothing.
    StoreWrapper_JNI::reset();
    StoreWrapper_Cpp* store = StoreWrapper_Cpp::sharedInstance();

    // Prices.
    store->syncPricesToIAPProductsList();
    EXPECT_TRUE(logHas(u"initProductInfoWithID(vosk.silver|vosk.lodestone,1|2)\nstartInitialQueryOfIAP()"));
    frame();
    EXPECT_TRUE(store->arePricesFetched());
    EXPECT_EQ(heard("StoreInfoUpdated").objects.size(), 1u);
    EXPECT_EQ(store->getPriceWithString("vosk.silver"), "$0.99");
    EXPECT_EQ(store->getPriceWithString("vosk.lodestone"), "4,99 \xE2\x82\xAC");

    // A purchase: paid, reported, verified by the server (the store screen's
    // part), consumed.
    store->buyProductIdentifier("vosk.silver");
    ASSERT_EQ(busy_.size(), 1u);
    EXPECT_NE(busy_[0], "-");
    frame();
    ASSERT_EQ(heard("OnStoreVerifying").objects.size(), 1u);
    EXPECT_EQ(textAt(heard("OnStoreVerifying").objects[0].get(), 0), "vosk.silver");
    EXPECT_EQ(textAt(heard("OnStoreVerifying").objects[0].get(), 1), "GPA.1");
    // The payment is made but stays unconsumed until the game has provided the content, so an
    // interrupted purchase can be found again.
    EXPECT_EQ(callStringMethod("unconsumedPurchases"), u"vosk.silver:GPA.1");
    store->provideContent("vosk.silver");
    // The post is immediate, while the consumption in Java ends with the next frame and then
    // removes the busy layer.
    EXPECT_EQ(heard("OnStorePurchaseVerified").objects.size(), 1u);
    frame();
    EXPECT_EQ(callStringMethod("unconsumedPurchases"), u"");
    EXPECT_EQ(busy_.back(), "-");

    // A check that finds nothing still ends, and the busy layer goes.
    busy_.clear();
    store->checkForUnverifiedPurchases();
    frame();
    EXPECT_EQ(busy_, (std::vector<std::string>{"Verifying...", "-"}));

    // A payment that fails.
    busy_.clear();
    const std::u16string error = u"Card declined";
    setString(kGameActivity, "purchaseError", &error);
    store->buyProductIdentifier("vosk.lodestone");
    frame();
    // One show and one removal: the failure arrived by itself, without a verification in between.
    EXPECT_EQ(busy_.size(), 2u);
    EXPECT_EQ(busy_.back(), "-");
    EXPECT_NE(log_.find("Card declined"), std::string::npos);
    // A failed payment leaves nothing behind that would have to be consumed.
    EXPECT_EQ(callStringMethod("unconsumedPurchases"), u"");
}

TEST_F(JvmCallbackTest, WithheldPricesAndAPurchaseReportedUnprompted) {
    heard("StoreInfoUpdated");
    heard("OnStoreVerifying");
    auto& products = IAPProduct::getProductList();
    products.clear();
    products.emplace_back("vosk.silver", "Silver", 1, 2, 1, 1, 0, 0, 0);
    callWithTexts("setStorePrice", "(Ljava/lang/String;Ljava/lang/String;)V", {u"vosk.silver", u"$0.99"});
    withClass(kGameActivity, [&](jclass c) {
        jfieldID id = g_env->GetStaticFieldID(c, "withholdPrices", "Z");
        check("withholdPrices");
        // The query is accepted but not answered, as on a device whose store stays silent.
        g_env->SetStaticBooleanField(c, id, JNI_TRUE);
    });
    StoreWrapper_JNI::reset();
    StoreWrapper_Cpp::sharedInstance()->syncPricesToIAPProductsList();
    // An answer would have come with the first frame. The second one shows that it is missing and
    // not just late.
    frame();
    frame();
    EXPECT_FALSE(StoreWrapper_Cpp::sharedInstance()->arePricesFetched());
    EXPECT_TRUE(heard("StoreInfoUpdated").objects.empty());

    // No purchase was started here: Java reports one by itself, and it takes the same way to the
    // verification, one frame later.
    callWithTexts("reportPurchase", "(Ljava/lang/String;)V", {u"vosk.silver"});
    EXPECT_TRUE(heard("OnStoreVerifying").objects.empty());
    frame();
    ASSERT_EQ(heard("OnStoreVerifying").objects.size(), 1u);
    EXPECT_EQ(textAt(heard("OnStoreVerifying").objects[0].get(), 1), "GPA.1");
}

// The products of the sample world's store catalog, as {id, store type}.
std::vector<std::pair<std::string, int>> sampleWorldProducts() {
    // Reads the catalog line by line as name, key, type and value. A productId line opens a new
    // product and a storeType line completes the latest one, so the id has to come first in a
    // record.
    std::vector<std::pair<std::string, int>> products;
    std::ifstream in(VOSK_WORLD_DIR "/catalogs/IAPProduct.catalog");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name, key, type, value;
        // Lines with fewer than four words carry no value and are passed over.
        if (!(words >> name >> key >> type >> value)) continue;
        if (name == "productId") products.emplace_back(value, 0);
        if (name == "storeType" && !products.empty()) products.back().second = std::stoi(value);
    }
    return products;
}

// A fresh stand-in answers as a device's store does for the sample world:
// every product the game bills gets its price, so the store lists them.
TEST_F(JvmCallbackTest, AFreshStandInPricesEverySampleProduct) {
    heard("StoreInfoUpdated");
    const auto sample = sampleWorldProducts();
    // A catalog file that cannot be opened gives an empty list, and the loop at the end would then
    // pass without checking a product.
    ASSERT_GE(sample.size(), 5u);
    auto& products = IAPProduct::getProductList();
    products.clear();
    for (const auto& [id, storeType] : sample) products.emplace_back(id, id, storeType, 3, 2, 1, 0, 0, 0);
    StoreWrapper_JNI::reset();
    StoreWrapper_Cpp* store = StoreWrapper_Cpp::sharedInstance();
    store->syncPricesToIAPProductsList();
    // The query counts as out from the sync until the delivery, which comes with the frame.
    EXPECT_TRUE(StoreWrapper_JNI::isPriceQueryOut());
    frame();
    EXPECT_FALSE(StoreWrapper_JNI::isPriceQueryOut());
    EXPECT_TRUE(store->arePricesFetched());
    EXPECT_EQ(heard("StoreInfoUpdated").objects.size(), 1u);
    for (const auto& [id, storeType] : sample) {
        if (storeType == 3) continue;  // never billed through the platform
        const std::string price = store->getPriceWithString(id);
        // The emptiness test comes first, so price[0] is read only when there is a character.
        EXPECT_TRUE(!price.empty() && price[0] == '$') << id << ": " << price;
    }
}

TEST_F(JvmCallbackTest, PriceTablesAreReadRowByRow) {
    auto& products = IAPProduct::getProductList();
    products.clear();
    products.emplace_back("vosk.silver", "Silver", 1, 2, 1, 1, 0, 0, 0);
    products.emplace_back("vosk.lodestone", "Lodestones", 1, 2, 2, 2, 0, 0, 0);
    StoreWrapper_JNI::reset();
    // Calls the Java side's delivery directly, without query or frame, and deletes the table it
    // was given. A null table is passed on as it is.
    auto deliver = [](jobjectArray table) {
        callStaticVoid(kGameActivity, "initIAPPricesFromJava", "([[Ljava/lang/String;)V", table);
        if (table) g_env->DeleteLocalRef(table);
    };

    // One good row, a null row and one without a price. The good row is applied, the short one
    // leaves its product empty, and the prices do not count as fetched.
    deliver(javaTable({std::vector<std::u16string>{u"vosk.silver", u"\U0001F4B0 1"}, std::nullopt,
                       std::vector<std::u16string>{u"vosk.lodestone"}}));
    EXPECT_EQ(IAPProduct::getProduct("vosk.silver")->priceText, "\xF0\x9F\x92\xB0 1");
    EXPECT_EQ(IAPProduct::getProduct("vosk.lodestone")->priceText, "");
    EXPECT_FALSE(StoreWrapper_Cpp::sharedInstance()->arePricesFetched());

    deliver(javaTable(
        {std::vector<std::u16string>{u"vosk.silver", u"$1"}, std::vector<std::u16string>{u"vosk.lodestone", u"$2"}}));
    EXPECT_TRUE(StoreWrapper_Cpp::sharedInstance()->arePricesFetched());
    // A null table acts as an empty delivery: the fetched state is taken back, but price texts
    // from before stay, as the $2 below shows.
    deliver(nullptr);
    EXPECT_FALSE(StoreWrapper_Cpp::sharedInstance()->arePricesFetched());
    EXPECT_EQ(IAPProduct::getProduct("vosk.lodestone")->priceText, "$2");
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new JvmEnvironment);
    // GoogleTest has taken over the environment registered above: it runs its SetUp before the
    // first test and deletes it at the end.
    return RUN_ALL_TESTS();
}
