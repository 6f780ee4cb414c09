// The Java bridge against the Java stand-in in a real JVM, with -Xcheck:jni.
// The JVM loads libvosk.so through Vosk.loadLibrary (System.load); this
// program links the same library, so both see one bridge and one engine.
#include <gtest/gtest.h>
#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "app/startup/GameApplication.h"
#include "app/JavaBridge.h"
#include "app/JavaNames.h"
#include "app/JavaWrapperJNI.h"
#include "app/SettingsManager.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/GLView.h"
#include "engine/Platform.h"
#include "engine/UserDefault.h"
#include "frontend/LoginSplashScene.h"
#include "profile/sidebar/PlayerStatLayer.h"

namespace {

using javanames::kEngineActivity;
using javanames::kGameActivity;

JavaVM* g_vm = nullptr;
JNIEnv* g_env = nullptr;
std::string g_jvmOutput;  // what the JVM printed, -Xcheck:jni warnings included

extern "C" jint JNICALL captureJvmOutput(FILE* stream, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    char buffer[4096];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (n > 0) g_jvmOutput.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
    return std::vfprintf(stream, format, args);
}

// Every JNI call of the helpers is followed by this, as -Xcheck:jni demands.
void check(const char* what) {
    if (g_env->ExceptionCheck()) {
        g_env->ExceptionDescribe();
        g_env->ExceptionClear();
        ADD_FAILURE() << "Java exception in " << what;
    }
}

jclass findClass(const char* name) {
    jclass c = g_env->FindClass(name);
    check(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Small JNI helpers for setting the stand-in's answers and reading its log.
template <class Fn>
void withClass(const char* name, Fn fn) {
    jclass c = findClass(name);
    if (!c) return;
    fn(c);
    g_env->DeleteLocalRef(c);
}

void setFloat(const char* field, float v) {
    withClass(kGameActivity, [&](jclass c) {
        jfieldID id = g_env->GetStaticFieldID(c, field, "F");
        check(field);
        g_env->SetStaticFloatField(c, id, v);
    });
}

void setBool(const char* field, bool v) {
    withClass(kGameActivity, [&](jclass c) {
        jfieldID id = g_env->GetStaticFieldID(c, field, "Z");
        check(field);
        g_env->SetStaticBooleanField(c, id, v ? JNI_TRUE : JNI_FALSE);
    });
}

jstring javaString(const std::u16string& s) {
    return g_env->NewString(reinterpret_cast<const jchar*>(s.data()), static_cast<jsize>(s.size()));
}

std::u16string units(jstring s) {
    if (!s) return {};
    std::u16string out(static_cast<std::size_t>(g_env->GetStringLength(s)), u'\0');
    g_env->GetStringRegion(s, 0, static_cast<jsize>(out.size()), reinterpret_cast<jchar*>(out.data()));
    return out;
}

void setString(const char* className, const char* field, const std::u16string* value) {
    withClass(className, [&](jclass c) {
        jstring s = value ? javaString(*value) : nullptr;
        jfieldID id = g_env->GetStaticFieldID(c, field, "Ljava/lang/String;");
        check(field);
        g_env->SetStaticObjectField(c, id, s);
        if (s) g_env->DeleteLocalRef(s);
    });
}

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

bool logHas(const std::u16string& line) { return callLog().find(line) != std::u16string::npos; }

// What the Java cipher makes of a value (ASCII, so the JVM's own UTF-8 read is exact).
std::string javaEncipher(const std::u16string& plain) {
    std::string out;
    withClass(kGameActivity, [&](jclass c) {
        jstring in = javaString(plain);
        jmethodID m = g_env->GetStaticMethodID(c, "encryptString", "(Ljava/lang/String;)Ljava/lang/String;");
        check("encryptString");
        auto s = static_cast<jstring>(g_env->CallStaticObjectMethod(c, m, in));
        check("encryptString");
        const char* chars = g_env->GetStringUTFChars(s, nullptr);
        out = chars;
        g_env->ReleaseStringUTFChars(s, chars);
        g_env->DeleteLocalRef(s);
        g_env->DeleteLocalRef(in);
    });
    return out;
}

class JvmEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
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
        args.ignoreUnrecognized = JNI_FALSE;
        ASSERT_EQ(JNI_CreateJavaVM(&g_vm, reinterpret_cast<void**>(&g_env), &args), JNI_OK);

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
        engine::UserDefault::getInstance()->setInMemory();
        engine::FileUtils::getInstance()->setWritablePath(::testing::TempDir() + "vosk-jvm-tests/");
        JavaWrapperJNI::resetCachesFolderPath();
        g_jvmOutput.clear();
        engine::platform::setLogSink([this](engine::platform::LogLevel, std::string_view tag, std::string_view text) {
            log_ += std::string(tag) + ": " + std::string(text) + "\n";
        });
    }

    void TearDown() override {
        engine::platform::setLogSink({});
        EXPECT_FALSE(g_env->ExceptionCheck()) << "a Java exception was left pending";
        g_env->ExceptionClear();
        EXPECT_EQ(g_jvmOutput.find("WARNING"), std::string::npos) << g_jvmOutput;
    }

    std::string log_;
};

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
    EXPECT_FLOAT_EQ(SettingsManager::sharedInstance()->getDeviceBasedUIScale(), 1.5f);
    EXPECT_FLOAT_EQ(SettingsManager::sharedInstance()->getDeviceBasedDesignResolutionScale(), 1.2f);
    EXPECT_FALSE(SettingsManager::sharedInstance()->shouldDeviceUseLowResUnits());
    EXPECT_TRUE(JavaWrapperJNI::isFacebookAppInstalledJni());
    EXPECT_TRUE(JavaWrapperJNI::isTwitterAppInstalledJni());
    EXPECT_TRUE(JavaWrapperJNI::isGooglePlusSignedInJni());
    EXPECT_FALSE(JavaWrapperJNI::shouldWeShowGooglePlusLoginPromptJni());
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
    JavaWrapperJNI::openQXAJni();
    for (const char16_t* line :
         {u"openFacebookPage()", u"openTwitterPage()", u"openThornvaleQXAinPlayStore()", u"openVorksInPlayStore()",
          u"showRatingAlert()", u"googlePlusSignIn()", u"googlePlusSignOut()", u"showGooglePlayAchievements()",
          u"toggleHDStatus()", u"initializeVungle()", u"showVungle(false)", u"sendFlurryEvent(match_end)",
          u"reportGooglePlayIncrementalAchievement(friends,3)", u"openFeedbackEmail(1.0.0)", u"openFeedbackEmail()",
          u"openURL(https://www.marrowlight.com/thornvale-qxa)"}) {
        EXPECT_TRUE(logHas(line)) << std::string(line, line + std::char_traits<char16_t>::length(line));
    }
}

TEST_F(JvmTest, StringsKeepEveryCharacterBothWays) {
    const std::u16string version = u"v2 \u00E9 \u20AC \U0001F600";
    setString(kGameActivity, "versionString", &version);
    EXPECT_EQ(JavaWrapperJNI::getVersionStringJni(), "v2 \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
    setString(kGameActivity, "versionString", nullptr);
    EXPECT_EQ(JavaWrapperJNI::getVersionStringJni(), "");

    JavaWrapperJNI::reportGooglePlayAchievementJni("ach \xF0\x9F\x98\x80 \xC3\xBC");
    EXPECT_TRUE(logHas(u"reportGooglePlayAchievement(ach \U0001F600 \u00FC)"));
    JavaWrapperJNI::createTwitterMatchMessageJni("I won #Vosk");
    EXPECT_TRUE(logHas(u"openURL(twitter://post?message=I%20won+%23Vosk+%40MarrowlightGames)"));

    // String arrays, as the billing bridge hands over its product list.
    EXPECT_TRUE(JavaBridge::call(kGameActivity, "initProductInfoWithID", "([Ljava/lang/String;[Ljava/lang/String;)V",
                                 {std::vector<std::string>{"gold.small", "gold.\xF0\x9F\x98\x80"},
                                  std::vector<std::string>{"1", ""}}));
    EXPECT_TRUE(logHas(u"initProductInfoWithID(gold.small|gold.\U0001F600,1|)"));
}

TEST_F(JvmTest, MissingClassOrMethodAnswersTheDefault) {
    EXPECT_FALSE(JavaBridge::call(kGameActivity, "noSuchMethod", "()V"));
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
    setFloat("deviceBasedUIScale", 2.0f);
    const std::u16string name = u"getDeviceBasedUIScale";
    setString(kGameActivity, "throwIn", &name);
    EXPECT_FLOAT_EQ(JavaWrapperJNI::getDeviceBasedUIScaleJni(), 1.0f);
    EXPECT_FALSE(g_env->ExceptionCheck());
    EXPECT_TRUE(logHas(u"getDeviceBasedUIScale()"));

    const std::u16string launch = u"getLaunchOptions";
    setString(kGameActivity, "throwIn", &launch);
    setLaunchOptions({5, 0, 0, 0});
    PlayerStatLayer::sharedLayer()->setSceneTarget(SceneTargetNone, 0);
    GameApplication::getLaunchOptionsJni();
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSceneTarget(), SceneTargetNone);

    const std::u16string encrypt = u"encryptString";
    setString(kGameActivity, "throwIn", &encrypt);
    SettingsManager::sharedInstance()->setZKNPass("pw-thrown");
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey(SettingsManager::kZKNPassword, "absent"), "");

    setString(kGameActivity, "throwIn", nullptr);
    EXPECT_FLOAT_EQ(JavaWrapperJNI::getDeviceBasedUIScaleJni(), 2.0f);
    EXPECT_EQ(log_.find("pw-thrown"), std::string::npos);
}

TEST_F(JvmTest, SecretsAreStoredThroughTheJavaCipher) {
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
    const char* plain = "p\xC3\xA4ss \xF0\x9F\x98\x80";
    const std::u16string plainUnits = u"p\u00E4ss \U0001F600";
    SettingsManager* settings = SettingsManager::sharedInstance();
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        (settings->*k.set)(plain);
        const std::string stored = engine::UserDefault::getInstance()->getStringForKey(k.name);
        EXPECT_EQ(stored, javaEncipher(plainUnits));
        EXPECT_NE(stored, plain);
        EXPECT_EQ((settings->*k.get)(), plain);
    }
    // The key name is not passed on: one argument each time.
    EXPECT_TRUE(logHas(u"encryptString(p\u00E4ss \U0001F600)"));
    EXPECT_EQ(log_.find(plain), std::string::npos);
}

TEST_F(JvmTest, CacheFolderIsAskedOnce) {
    const std::u16string folder = u"/data/data/com.marrowlight.vosk/cache";
    setString(kEngineActivity, "cachesFolderPath", &folder);
    EXPECT_EQ(JavaWrapperJNI::getAndroidCachesFolderPathJni(), "/data/data/com.marrowlight.vosk/cache");
    EXPECT_EQ(JavaWrapperJNI::getAndroidCachesFolderPathJni(), "/data/data/com.marrowlight.vosk/cache");
    const std::u16string log = callLog();
    EXPECT_EQ(log.find(u"getAndroidCachesFolderPath()"), log.rfind(u"getAndroidCachesFolderPath()"));
}

// The Java renderer starts the game through the exported natives.
TEST_F(JvmTest, RendererNativesStartTheGame) {
    engine::Director::resetForTests();
    engine::GLView::sharedOpenGLView()->reset();
    setFloat("designResolutionScale", 1.2f);
    setLaunchOptions({0, 9, 0, 0});

    callStaticVoid(javanames::kRenderer, "onSurfaceCreated", "(II)V", jint(800), jint(1280));
    auto* director = engine::Director::sharedDirector();
    director->mainLoop(1.0f / 60);
    callStaticVoid(javanames::kRenderer, "onDrawFrame", "()V");

    ASSERT_NE(director->getOpenGLView(), nullptr);
    EXPECT_EQ(director->getOpenGLView()->getFrameSize(), engine::Size(1280, 800));
    EXPECT_FLOAT_EQ(GameApplication::resolutionMultiplier, 1.21f);
    EXPECT_FLOAT_EQ(director->getWinSize().width, 1280 / 1.21f);
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSceneTarget(), SceneTargetMultiplayerLobby);
    EXPECT_EQ(PlayerStatLayer::sharedLayer()->getSceneTargetData(), 9);
    ASSERT_NE(director->getRunningScene(), nullptr);
    EXPECT_NE(dynamic_cast<LoginSplashScene*>(director->getRunningScene()->getChildByTag(100)), nullptr);
    EXPECT_NE(log_.find("Height is Larger"), std::string::npos);

    // A new surface finds the view in place: nothing changes.
    ApplicationBase* app = ApplicationBase::sharedApplication();
    callStaticVoid(javanames::kRenderer, "onSurfaceCreated", "(II)V", jint(640), jint(480));
    EXPECT_EQ(ApplicationBase::sharedApplication(), app);
    EXPECT_EQ(director->getOpenGLView()->getFrameSize(), engine::Size(1280, 800));
    EXPECT_TRUE(logHas(u"getDeviceBasedDesignResolutionScale()\ngetLaunchOptions()"));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new JvmEnvironment);
    return RUN_ALL_TESTS();
}
