#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/startup/ApplicationBase.h"
#include "app/startup/GameApplication.h"
#include "app/startup/ProcessReset.h"
#include "app/JavaWrapperJNI.h"
#include "app/Localization.h"
#include "app/MusicManager.h"
#include "app/SettingsManager.h"
#include "app/SpriteSheetManager.h"
#include "app/testing/FakeJavaBackend.h"
#include "engine/UserDefault.h"
#include "engine/testing/Harness.h"
#include "profile/sidebar/PlayerStatLayer.h"

#ifndef APP_TEST_DATA_DIR
#error "APP_TEST_DATA_DIR names tests/app/data"
#endif

// A headless engine and a clean application shell for each test: the
// singletons of the shell are dropped afterwards, so every test starts from a
// fresh, empty store and no application.
class AppTest : public ::testing::Test {
protected:
    AppTest() : harness_(options()) {}

    ~AppTest() override { resetProcessStateForTests(); }

    static engine::testing::HarnessOptions options() {
        engine::testing::HarnessOptions o;
        o.assetRoots = {APP_TEST_DATA_DIR};
        o.writablePath = scratchFolder("vosk-app-tests");
        return o;
    }

    // Each test runs in a process of its own, often side by side: one folder each.
    static std::string scratchFolder(const char* name) {
        return ::testing::TempDir() + name + "-" + std::to_string(::getpid()) + "/";
    }

    engine::testing::Harness& harness() { return harness_; }
    SettingsManager& settings() { return *SettingsManager::sharedInstance(); }

private:
    engine::testing::Harness harness_;
};
