/*
 * Builds contracts and statistics replies in the game server's table format and drives a campaign
 * map inside a main-menu scene for the tests that derive from its fixture. The put helpers wrap
 * plain values in the table's key and value types, and the two reply functions assemble whole
 * replies from them. The fixture then hands a reply straight to the player profile or scripts it
 * as the server's answer to a refresh. Profile, statistics layer and server connection are shared
 * by the whole process, so the fixture resets them when it goes.
 */
#pragma once

// The campaign map in a main-menu scene on the headless engine, with the
// start-up's hooks, a scripted game server and the Java stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenDriver.h"
#include "app/JavaNames.h"
#include "app/startup/ProcessReset.h"
#include "app/startup/StartupHooks.h"
#include "app/testing/FakeJavaBackend.h"
#include "campaign/ContractsLayer.h"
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
#include "profile/PlayerProfile.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/KVGlobals.h"
#include "ui/MessageBox.h"

#ifndef CAMPAIGN_ASSETS_DIR
#error "CAMPAIGN_ASSETS_DIR names the sample asset pack"
#endif

namespace contractstest {

// Filled in member order, so Row{107, 2} gives state 1, position 0.5/0.5, matchId 0 and the
// default image; a test names only what it varies.
struct Row {
    int id;
    int type;
    int state = 1;
    float x = 0.5f;
    float y = 0.5f;
    int matchId = 0;
    std::string image = "Contract107.png";
};

// Int keys are for the inner tables: the rows, the statistics and the brigades. The top level of a
// reply takes the byte-key helpers below.
inline void putInt(RT::Hashtable& t, int key, int value) {
    t.put(RT::KeyObject<int>(key), RT::ValueObject<int>(value));
}
inline void putString(RT::Hashtable& t, int key, const std::string& value) {
    t.put(RT::KeyObject<int>(key), RT::ValueObject<RT::JString>(RT::JString(value)));
}
// The key is given as a character, so 'f' is byte 102 and 'g' is 103; the cast picks the one-byte
// key type instead of int.
inline void putByteInt(RT::Hashtable& t, char key, int value) {
    t.put(RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(key)), RT::ValueObject<int>(value));
}
inline void putByteString(RT::Hashtable& t, char key, const std::string& value) {
    t.put(RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(key)), RT::ValueObject<RT::JString>(RT::JString(value)));
}
inline void putByteTable(RT::Hashtable& t, char key, const RT::Hashtable& value) {
    t.put(RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(key)), RT::ValueObject<RT::Hashtable>(value));
}
inline void putByteBool(RT::Hashtable& t, char key, bool value) {
    t.put(RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(key)), RT::ValueObject<bool>(value));
}

// The contracts reply: the rows, the completed skirmishes and both delays.
inline RT::Hashtable contractsReply(const std::vector<Row>& rows, int skirmishes = 2, int skirmishReset = 3600,
                                    int minorReset = 7200) {
    // Rows are keyed by their id, and a table holds one value for a key, so ids within one call
    // have to differ.
    RT::Hashtable list;
    for (const Row& r : rows) {
        RT::Hashtable row;
        putString(row, 2, "Contract " + std::to_string(r.id));
        putString(row, 3, "What contract " + std::to_string(r.id) + " asks.");
        putString(row, 5, r.image);
        putInt(row, 6, r.type);
        // The coordinates need a put of their own: the int helper would cut the default 0.5 down
        // to 0.
        row.put(RT::KeyObject<int>(13), RT::ValueObject<float>(r.x));
        row.put(RT::KeyObject<int>(14), RT::ValueObject<float>(r.y));
        putInt(row, 15, r.state);
        putInt(row, 16, 1);
        putInt(row, 22, r.matchId);
        list.put(RT::KeyObject<int>(r.id), RT::ValueObject<RT::Hashtable>(row));
    }
    RT::Hashtable reply;
    putByteTable(reply, 'f', list);
    putByteInt(reply, 'g', skirmishes);
    putByteInt(reply, 'h', skirmishReset);
    putByteInt(reply, 'i', minorReset);
    return reply;
}

// One fixed player with one brigade under key 201; only the campaign flag, sent as 1 or 0, and the
// tutorial state vary.
inline RT::Hashtable statReply(bool campaignDone, int tutorialState = 0) {
    RT::Hashtable stats;
    putString(stats, 1, "Aldric");
    putInt(stats, 10, 1200);
    putInt(stats, 11, campaignDone ? 1 : 0);
    putInt(stats, 22, tutorialState);
    RT::Hashtable brigades;
    RT::Hashtable brigade;
    putInt(brigade, 1, 1);
    putString(brigade, 2, "Ironhides");
    brigades.put(RT::KeyObject<int>(201), RT::ValueObject<RT::Hashtable>(brigade));
    stats.put(RT::KeyObject<int>(12), RT::ValueObject<RT::Hashtable>(brigades));
    RT::Hashtable reply;
    putByteTable(reply, 'f', stats);
    return reply;
}

class ContractsTest : public ::testing::Test, protected testsupport::ScreenDriver {
protected:
    static constexpr float kWidth = 800;
    static constexpr float kHeight = 480;

    explicit ContractsTest(bool draw = false, int frameCap = kFrameCap)
        : ScreenDriver(onAssets(CAMPAIGN_ASSETS_DIR, {kWidth, kHeight}, draw), frameCap) {
        java_.define(javanames::kGameActivity, "reportGooglePlayAchievement", "(Ljava/lang/String;)V");
        java_.define(javanames::kGameActivity, "showRatingAlert", "()V");
        server_ = &ScriptedConnection::install();
        StartupHooks::install();
        PlayerStatLayer::sharedLayer();
    }
    // The body runs before java_ and the ScreenDriver base are destroyed, so the process state is
    // reset while both still exist.
    ~ContractsTest() override { resetProcessStateForTests(); }

    // The profile holds these contracts, as after a contracts reply.
    static void holdContracts(const std::vector<Row>& rows, int skirmishes = 2, int skirmishReset = 3600,
                              int minorReset = 7200) {
        // Goes through the profile's own reply handler with return code 1, so no request is sent
        // and no frame has to pass.
        const RT::Hashtable reply = contractsReply(rows, skirmishes, skirmishReset, minorReset);
        PlayerProfile::sharedProfile().storeDataFromRetrieveContracts(1, &reply);
    }
    static void holdStats(bool campaignDone, int tutorialState = 0) {
        const RT::Hashtable reply = statReply(campaignDone, tutorialState);
        PlayerProfile::sharedProfile().storeDataFromRetrieveStat(1, &reply);
        // Set on the layer by hand as well, so that it agrees with the reply whatever the handler
        // above copies.
        PlayerStatLayer::sharedLayer()->tutorialState = tutorialState;
    }
    void answerRefresh(const std::vector<Row>& rows, bool campaignDone = false, int tutorialState = 0) {
        server_->answer(OpCode::RetrieveStat, 1, statReply(campaignDone, tutorialState));
        server_->answer(OpCode::GetContracts, 1, contractsReply(rows));
    }

    // The map becomes the main layer before the scene runs. Three frames let the menu bring up its
    // boxes, which are then closed so that a test's taps reach the map.
    ContractsLayer* openMap(int pin = -1) {
        ContractsLayer* map = ContractsLayer::create(pin);
        MainMenuScene* scene = MainMenuScene::create();
        scene->transitionToMainLayer(map);
        harness_.runScene(scene);
        frames(3);
        dismissBoxes();
        return map;
    }
    // Closes the boxes on screen (the main menu's tutorial boxes), each with
    // its first button.
    void dismissBoxes() {
        // At most four rounds, so a box that will not close cannot hang the test.
        for (int i = 0; i < 4 && !boxes().empty(); ++i) {
            tapButton(boxes().back(), 1);
            frames(2);
        }
    }

    int javaCalls(const std::string& name) const { return java_.callCount(name); }

    FakeJavaBackend java_;
    ScriptedConnection* server_ = nullptr;
};

}  // namespace contractstest
