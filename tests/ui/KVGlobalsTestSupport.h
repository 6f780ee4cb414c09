#pragma once

#include <gtest/gtest.h>

#include "app/startup/ProcessReset.h"
#include "engine/testing/Harness.h"
#include "profile/BannerData.h"
#include "profile/PlayerProfile.h"

#ifndef UI_ASSETS_DIR
#error "UI_ASSETS_DIR names the sample asset pack"
#endif

// A headless engine on the sample asset pack, optionally painting with the
// software renderer so that off-screen textures hold pixels; every singleton
// is dropped afterwards.
class KVGlobalsTest : public ::testing::Test {
protected:
    explicit KVGlobalsTest(bool paint = false) : harness_(options(paint)) {}
    ~KVGlobalsTest() override { resetProcessStateForTests(); }

    static engine::testing::HarnessOptions options(bool paint) {
        engine::testing::HarnessOptions o;
        o.assetRoots = {UI_ASSETS_DIR};
        o.softwareRenderer = paint;
        return o;
    }

    // The pack's four sigils and six colours.
    static void loadBannerLists() { PlayerProfile::sharedProfile().loadCompanyStandard(); }

    // Values 1 to 8.
    static BannerData banner(std::array<int, 8> values) {
        BannerData b;
        b.values = values;
        return b;
    }

    engine::testing::Harness& harness() { return harness_; }

private:
    engine::testing::Harness harness_;
};

// The same, painting.
class KVGlobalsPaintTest : public KVGlobalsTest {
protected:
    KVGlobalsPaintTest() : KVGlobalsTest(true) {}
};
