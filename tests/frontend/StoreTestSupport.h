/*
 * Drives store tests by playing both far ends of a purchase. Calls to Java land in handlers that
 * record their arguments and queue an answer; the fixture's frame step delivers the queued answers
 * through the JNI entry points before the engine's own frame runs, so a test moves a purchase
 * along by running frames. Replies from the game server are scripted by the test. The derived
 * fixture keeps the Java handlers but logs in to a server running in the process, whose catalog
 * replaces the sample one.
 */
#pragma once

// A main-menu scene on the headless engine with the start-up's hooks, a
// scripted game server and a Java side that bills like the stand-in: prices a
// frame after the query (or withheld), a purchase reported a frame after it
// is bought with a fresh transaction id, consumption completed a frame after
// it is asked for.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ScreenDriver.h"
#include "app/JavaNames.h"
#include "app/StoreWrapper_JNI.h"
#include "app/startup/ProcessReset.h"
#include "app/startup/StartupHooks.h"
#include "app/testing/FakeJavaBackend.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/Scene.h"
#include "engine/testing/Harness.h"
#include "frontend/MainMenuScene.h"
#include "net/game/OperationTable.h"
#include "net/game/ServerLib.h"
#include "net/game/testing/ScriptedConnection.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"
#include "profile/IAPProduct.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/KVGlobals.h"
#include "ui/MessageBox.h"

#ifndef FRONTEND_ASSETS_DIR
#error "FRONTEND_ASSETS_DIR names the sample asset pack"
#endif
#ifndef FRONTEND_WORLD_DIR
#error "FRONTEND_WORLD_DIR names the sample world"
#endif

namespace storetest {

constexpr const char* kPack2 = "com.marrowlight.vosk.bannerpack2";
constexpr const char* kPack3 = "com.marrowlight.vosk.bannerpack3";
// The sample catalog spells this id out again instead of using the constant, so the two must be
// changed together.
constexpr const char* kSilverSmall = "com.marrowlight.vosk.silver_small";

// Holds only the reply's parameters; the test passes the operation and the return code beside it,
// as in answer(OpCode::VerifyPurchase, 1, verifiedReply(kPack2)).
inline RT::Hashtable verifiedReply(const std::string& id) {
    RT::Hashtable p;
    p.put(RT::KeyObject<RT::nByte>(104), RT::ValueObject<RT::JString>(RT::JString(id.c_str())));
    return p;
}

class StoreTest : public ::testing::Test, protected testsupport::ScreenDriver {
protected:
    // Static constants, because the constructor hands them to the base class before any ordinary
    // member exists.
    static constexpr float kWidth = 800;
    static constexpr float kHeight = 480;

    explicit StoreTest(bool draw = false, int frameCap = kFrameCap)
        : ScreenDriver(onAssets(FRONTEND_ASSETS_DIR, {kWidth, kHeight}, draw), frameCap) {
        using javanames::kGameActivity;
        java_.define(kGameActivity, "initProductInfoWithID", "([Ljava/lang/String;[Ljava/lang/String;)V",
                     [this](const std::vector<JavaValue>& args) {
                         // These ids are what the price query answers for, so a query made before
                         // this call reports an empty price list.
                         billed_ = std::get<std::vector<std::string>>(args[0]);
                         return JavaValue();
                     });
        java_.define(kGameActivity, "startInitialQueryOfIAP", "()V", [this](const std::vector<JavaValue>&) {
            // Looked at when the query is made: setting the flag afterwards does not hold back an
            // answer already queued.
            if (withholdPrices) return JavaValue();
            std::vector<std::vector<std::string>> prices;
            // The price is built before the row is added, so the first id costs $1.99, the second
            // $2.99 and so on in billing order.
            for (const std::string& id : billed_)
                prices.push_back({id, "$" + std::to_string(prices.size() + 1) + ".99"});
            // Captured by value, since the handler has returned by the time the answer runs.
            later([prices] { StoreWrapper_JNI::initIAPPricesFromJava(prices); });
            return JavaValue();
        });
        java_.define(kGameActivity, "buyProductIdentifier", "(Ljava/lang/String;)V",
                     [this](const std::vector<JavaValue>& args) {
                         const std::string id = std::get<std::string>(args[0]);
                         reportPurchase(id);
                         return JavaValue();
                     });
        java_.define(kGameActivity, "addPurchaseToConsumeList", "(Ljava/lang/String;)V",
                     [this](const std::vector<JavaValue>& args) {
                         consumed.push_back(std::get<std::string>(args[0]));
                         later([] { StoreWrapper_JNI::consumptionCompletedFromJava(); });
                         return JavaValue();
                     });
        for (const char* query : {"queryUnmanagedPurchases", "queryAllPurchases"})
            java_.define(kGameActivity, query, "()V", [this](const std::vector<JavaValue>&) {
                // With nothing to restore, the completion call is the only answer. Otherwise each
                // id is reported as a purchase, and since the list is not emptied, a second query
                // reports the same ids again under new transaction ids.
                if (restorable.empty()) later([] { StoreWrapper_JNI::consumptionCompletedFromJava(); });
                for (const std::string& id : restorable) reportPurchase(id);
                return JavaValue();
            });
        java_.define(javanames::kEngineActivity, "showNativeAlert", "(Ljava/lang/String;Ljava/lang/String;)V",
                     [this](const std::vector<JavaValue>& args) {
                         alerts.push_back(std::get<std::string>(args[0]));
                         return JavaValue();
                     });
        java_.define(kGameActivity, "reportGooglePlayAchievement", "(Ljava/lang/String;)V");
        server_ = &ScriptedConnection::install();
        StartupHooks::install();
        sampleCatalog();
    }
    // The reset runs in the destructor's body, while the Java backend and the screen driver still
    // exist.
    ~StoreTest() override { resetProcessStateForTests(); }

    // The world's store products.
    static void sampleCatalog() {
        auto& list = IAPProduct::getProductList();
        // The product list is shared by the whole process, so it is emptied first; otherwise each
        // new fixture would add the ten products again.
        list.clear();
        const struct {
            const char* id;
            const char* name;
            int storeType, shopType, sortKey;
        } products[] = {
            {"com.marrowlight.vosk.silver_small", "A Purse of Silver", 1, 2, 10},
            {"com.marrowlight.vosk.silver_large", "A Chest of Silver", 1, 2, 20},
            {"com.marrowlight.vosk.lodestone_small", "A Handful of Lodestones", 1, 2, 30},
            {"com.marrowlight.vosk.starter_bundle", "Starter Bundle", 1, 2, 45},
            {"com.marrowlight.vosk.premium_banners", "Heraldry", 1, 3, 50},
            {"com.marrowlight.vosk.premium_commander", "Seal", 3, 3, 60},
            {kPack2, "Marches", 1, 3, 70},
            {kPack3, "Salt", 1, 3, 80},
            {"com.marrowlight.vosk.premium_retired", "Retired", 2, 3, 90},
            {"com.marrowlight.vosk.ThornvaleQXA", "Thornvale", 3, 3, 100},
        };
        for (const auto& p : products) list.emplace_back(p.id, p.name, p.storeType, p.shopType, 1, p.sortKey, 0, 0, 0);
    }

    void later(std::function<void()> answer) { nextFrame_.push_back(std::move(answer)); }
    // The platform reports a purchase on the next frame, as after a buy.
    void reportPurchase(const std::string& id) {
        // The number is taken when the report is queued, not when it is delivered. GoogleTest
        // builds a new fixture for each test, so the first report in each is GPA.1.
        const std::string transaction = "GPA." + std::to_string(++transactions_);
        later([id, transaction] { StoreWrapper_JNI::verifyPurchaseFromJava(id, transaction); });
    }

    // The platform's answers due, then the frame.
    void frame() override {
        std::vector<std::function<void()>> due;
        // Swapping empties the queue before any answer runs. An answer that queues another leaves
        // it for the next frame, and the vector being walked never grows under the loop.
        due.swap(nextFrame_);
        for (auto& answer : due) answer();
        ScreenDriver::frame();
    }

    MainMenuScene* showInMainMenu(engine::Node* layer) {
        MainMenuScene* scene = MainMenuScene::create();
        // The layer is put in place before the scene starts running.
        scene->transitionToMainLayer(layer);
        harness_.runScene(scene);
        return scene;
    }

    int javaCalls(const std::string& name) const { return java_.callCount(name); }

    FakeJavaBackend java_;
    // Points at the connection that install() returned; the fixture does not delete it.
    ScriptedConnection* server_ = nullptr;
    bool withholdPrices = false;
    std::vector<std::string> restorable;
    std::vector<std::string> consumed;
    std::vector<std::string> alerts;

private:
    std::vector<std::string> billed_;
    std::vector<std::function<void()>> nextFrame_;
    int transactions_ = 0;
};

// The same against the development server in this process with the sample
// world, which sells the world's catalog: an account of its own, past the
// tutorials' start, logged in through the login screen.
class StoreServerTest : public StoreTest {
protected:
    // 7200 frames, given to the driver in place of the default cap.
    static constexpr int kMaxFrames = 60 * 120;

    StoreServerTest(const char* scratchPrefix, const char* email, const char* password, const char* commander)
        : StoreTest(false, kMaxFrames), email_(email), password_(password), commander_(commander) {
        java_.defineCipher();
        makeScratchFolder(scratchPrefix);
        // The base constructor has already filled the sample catalog, which is why the list is
        // emptied again below.
        cacheCatalogsInScratchFolder();
        // The world's catalog comes with the login.
        IAPProduct::getProductList().clear();
        // Both folder macros must be defined wherever this header is included, even by tests that
        // use only the scripted server.
        comparePicturesWith(FRONTEND_GOLDEN_DIR, FRONTEND_SNAPSHOT_DIR);
    }
    void SetUp() override {
        ServerLib::purgeInstance();
        // A failed assertion here leaves SetUp and skips the test body, but GoogleTest still calls
        // TearDown, so stopServer() also runs after a failed start.
        ASSERT_TRUE(startServer(FRONTEND_WORLD_DIR));
        // The account must exist before logIn(), which sends the same e-mail and password.
        ASSERT_EQ(local_.service().accounts().registerWithEmail(email_, password_, commander_), 1);
        local_.service().players()->setTutorialState(0);
    }
    void TearDown() override { stopServer(); }

    MainMenuScene* logIn() {
        // Qualified because this method hides the driver's logIn of the same name.
        MainMenuScene* scene = ScreenDriver::logIn(email_, password_);
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed login is
        // recorded and null still reaches the caller, who has to check before using the scene.
        EXPECT_NE(scene, nullptr) << harness_.dump();
        settle();
        return scene;
    }

private:
    std::string email_;
    std::string password_;
    std::string commander_;
};

}  // namespace storetest
