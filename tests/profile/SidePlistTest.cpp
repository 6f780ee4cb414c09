// Texts and picture names of units, brigades, attachments and advisors from
// the asset pack's side plists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/testing/Harness.h"
#include "profile/AdvisorsData.h"
#include "profile/AttachmentData.h"
#include "profile/BrigadeData.h"
#include "profile/SidePlist.h"
#include "profile/UnitData.h"

namespace {

// Asks the static getters for unit, brigade, attachment and advisor strings by id and compares the
// answers for known, unknown and malformed entries. One fixture reads the sample pack, the other a
// temporary folder with plists it has just written. The getters take no asset root and remember
// what was read, so both fixtures call SidePlist::forgetAll() before and after a test; without it,
// strings from one root would answer for the other.
class SidePlists : public ::testing::Test {
protected:
    void SetUp() override { SidePlist::forgetAll(); }
    void TearDown() override { SidePlist::forgetAll(); }

    engine::testing::Harness harness_{{.assetRoots = {PROFILE_ASSETS_DIR}}};
};

TEST_F(SidePlists, LookupsByIdInTheSamplePack) {
    EXPECT_STREQ(UnitData::getUnitStringForUnitID(7), "Char");
    EXPECT_NE(UnitData::getUnitDescriptionForUnitID(1), nullptr);
    // An unknown id answers null rather than an empty string, so callers have to check before they
    // use the pointer.
    EXPECT_EQ(UnitData::getUnitStringForUnitID(999), nullptr);
    EXPECT_NE(BrigadeData::getBrigadeDescriptionForBrigadeID(1), nullptr);
    EXPECT_EQ(BrigadeData::getBrigadeDescriptionForBrigadeID(999), nullptr);
    EXPECT_STREQ(AttachmentData::getAttachmentIcon(1), "attachment_standard_icon.png");
    EXPECT_STREQ(AttachmentData::getAttachmentPortrait(1), "attachment_standard_portrait.png");
    EXPECT_STREQ(AttachmentData::getAttachmentSplash(1), "attachment_standard_splash.png");
    EXPECT_NE(AttachmentData::getAttachmentDescription(1), nullptr);
    // "none" is ordinary text from the entry and comes back unchanged; a missing entry, as for id
    // 3 below, is null.
    EXPECT_STREQ(AttachmentData::getAttachmentPortrait(2), "none");
    EXPECT_EQ(AttachmentData::getAttachmentIcon(3), nullptr);
    EXPECT_STREQ(AdvisorsData::getAdvisorPortrait(1), "advisor_hale_portrait.png");
    EXPECT_STREQ(AdvisorsData::getAdvisorBackground(1), "advisor_background_1.png");
    EXPECT_EQ(AdvisorsData::getAdvisorPortrait(2), nullptr);
}

class BrokenSidePlists : public ::testing::Test {
protected:
    void SetUp() override {
        SidePlist::forgetAll();
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vosk-plists-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // Cut off inside the dict, so the XML is not well formed. The temporary stream closes at
        // the end of the statement, which puts the text on disk before the harness exists.
        std::ofstream(folder_ + "/IDxUnits.plist") << "<?xml version=\"1.0\"?><plist><dict><key>1</key>";
        std::ofstream(folder_ + "/AdvisorIDxPortrait.plist")
            << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
               "<key>1</key><string>../../etc/portrait.png</string>"
               "<key>2</key><dict><key>Portrait</key><string>p.png</string></dict>"
               "</dict></plist>";
        // Built last and held by pointer because its asset root is the folder made above.
        harness_ = std::make_unique<engine::testing::Harness>(engine::testing::HarnessOptions{.assetRoots = {folder_}});
    }
    void TearDown() override {
        // The harness goes before the folder that serves as its asset root.
        harness_.reset();
        SidePlist::forgetAll();
        std::filesystem::remove_all(folder_);
    }

    std::string folder_;
    std::unique_ptr<engine::testing::Harness> harness_;
};

TEST_F(BrokenSidePlists, BrokenOrMissingPlistsAnswerNothingAndAreReadOnce) {
    EXPECT_EQ(UnitData::getUnitStringForUnitID(1), nullptr);
    EXPECT_EQ(UnitData::getUnitDescriptionForUnitID(1), nullptr);
    // Two getters asked for the same file but the message was logged once: a failed read is
    // remembered too and not tried again.
    EXPECT_EQ(harness_->logCount("IDxUnits.plist could not be read"), 1u);
    EXPECT_EQ(BrigadeData::getBrigadeDescriptionForBrigadeID(1), nullptr);  // no such file
}

TEST_F(BrokenSidePlists, AdvisorPictureMustBeABareFileName) {
    EXPECT_EQ(AdvisorsData::getAdvisorPortrait(1), nullptr);
    EXPECT_TRUE(harness_->logContains("not a bare file name"));
    EXPECT_EQ(AdvisorsData::getAdvisorPortrait(2), nullptr);  // an entry of the wrong kind
}

}  // namespace
