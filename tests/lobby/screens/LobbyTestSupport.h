/*
 * Puts a lobby screen under test without a device: the fixture brings up the engine harness,
 * installs a scripted server connection, fakes the Java methods and seeds the shared player data
 * before a test body runs. A test adds its layer to the bare scene, scripts answers on the server,
 * drives taps and frames through the screen driver, then reads back the requests by operation code
 * and parameter key. Much of the state sits in process-wide singletons, so the destructor's reset
 * keeps one test's data out of the next.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ScreenDriver.h"
#include "app/JavaNames.h"
#include "app/Localization.h"
#include "app/startup/ProcessReset.h"
#include "app/testing/FakeJavaBackend.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/Scene.h"
#include "engine/testing/Harness.h"
#include "net/game/ServerLib.h"
#include "net/game/testing/ScriptedConnection.h"
#include "net/realtime/JString.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/OperationRequest.h"
#include "net/realtime/UTF8String.h"
#include "net/realtime/ValueObject.h"
#include "profile/Division.h"
#include "profile/MatchSummary.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/KVGlobals.h"
#include "ui/MessageBox.h"

#ifndef LOBBY_ASSETS_DIR
#error "LOBBY_ASSETS_DIR names the sample asset pack"
#endif

namespace lobbytest {

inline std::string text(const char* key) { return Localization()("Multiplayer", key, nullptr); }
inline std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

using testsupport::centre;

// The status is a plain int so that a test can pass values no real status has, such as -3 or 14.
// The opponent's name follows from the request id, 13 giving "Foe13", which lets a test tell from
// a prompt which match was picked.
inline MatchSummary match(int requestId, int status, int age = 0, int countdown = 0, int matchId = 0) {
    MatchSummary m;
    m.requestId = requestId;
    m.matchId = matchId;
    m.status = static_cast<MatchStatus>(status);
    m.opponentName = "Foe" + std::to_string(requestId);
    m.age = age;
    m.countdown = countdown;
    return m;
}

inline Division division(int id) {
    Division d;
    d.id = id;
    return d;
}

// A headless engine on the sample assets with the scripted game server in
// ServerLib and a bare scene on stage; every singleton goes afterwards.
class LobbyTest : public ::testing::Test, protected testsupport::ScreenDriver {
protected:
    LobbyTest() : ScreenDriver(options()), server_(ScriptedConnection::install()) {
        java_.defineCipher();
        java_.define(javanames::kGameActivity, "showRatingAlert", "()V");
        java_.define(javanames::kGameActivity, "reportGooglePlayAchievement", "(Ljava/lang/String;)V");
        java_.define(javanames::kGameActivity, "reportGooglePlayIncrementalAchievement", "(Ljava/lang/String;I)V");
        PlayerStatLayer::sharedLayer()->divisions = {division(7), division(3), division(12)};
        scene_ = engine::Scene::create();
        harness_.runScene(scene_);
        comparePicturesWith(LOBBY_GOLDEN_DIR, LOBBY_SNAPSHOT_DIR);
    }
    // Runs before the members and the harness in the base class are destroyed, so the singletons
    // are reset while the engine and the Java backend still exist.
    ~LobbyTest() override { resetProcessStateForTests(); }

    // Static because its result is an argument of the base class constructor, evaluated before
    // this class's own members exist.
    static engine::testing::HarnessOptions options() {
        engine::testing::HarnessOptions o;
        o.assetRoots = {LOBBY_ASSETS_DIR};
        return o;
    }

    engine::Scene* running() const { return harness_.runningScene(); }
    void tapButton(engine::Node* button) { tap(button); }
    // The requests of one operation sent so far.
    std::vector<RT::OperationRequest> sent(unsigned char code) const {
        std::vector<RT::OperationRequest> out;
        for (const auto& request : server_.sent())
            if (request.getOperationCode() == code) out.push_back(request);
        return out;
    }
    // The fallback -999 makes an absent parameter fail a comparison instead of passing for a real
    // id.
    static int intParam(const RT::OperationRequest& request, int key) {
        return RT::readValue<int>(request.getParameters(), RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(key)), -999);
    }
    // The type is checked before the elements are read as strings; a missing key and a value of
    // another type both give "(none)".
    static std::string stringParam(const RT::OperationRequest& request, int key) {
        const RT::Object* value =
            request.getParameters().getValue(RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(key)));
        const RT::JString* s =
            value && value->getType() == RT::TypeCode::STRING ? value->elements<RT::JString>() : nullptr;
        return s ? RT::toUTF8(s->cstr(), s->length()) : "(none)";
    }
    bool hasParam(const RT::OperationRequest& request, int key) const {
        return request.getParameters().getValue(RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(key))) != nullptr;
    }

    FakeJavaBackend java_;
    ScriptedConnection& server_;
    engine::Scene* scene_ = nullptr;
};

}  // namespace lobbytest
