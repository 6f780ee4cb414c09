// "StoreInfo.plist": product keys and icon names, and what a bad entry gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/startup/ProcessReset.h"
#include "engine/testing/Harness.h"
#include "frontend/StoreInfo.h"

namespace {

// Checks how a product finds its icon: the key is what follows the last dot of the id, and the
// icon is the "Image" of that key's dictionary. A bad entry or an unreadable file gives an empty
// name instead of stopping the store.
TEST(StoreInfoTest, ProductKeyIsTheLastDotSeparatedPart) {
    EXPECT_EQ(StoreInfo::productKey("com.marrowlight.vosk.bannerpack2"), "bannerpack2");
    EXPECT_EQ(StoreInfo::productKey("plain"), "plain");
    EXPECT_EQ(StoreInfo::productKey("ends."), "");
}

// The harness comes first so that it's there to record the log lines checked further down.
TEST(StoreInfoTest, IconsAreBareFileNamesAndAMissingOneIsLogged) {
    engine::testing::Harness harness;
    const std::string file = ::testing::TempDir() + "StoreInfoTest.plist";
    std::FILE* out = std::fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>silver</key><dict><key>Image</key><string>StoreIcon-Silver.png</string></dict>"
               "<key>noimage</key><dict><key>Other</key><string>x.png</string></dict>"
               "<key>empty</key><dict><key>Image</key><string></string></dict>"
               "<key>folder</key><dict><key>Image</key><string>../secret/x.png</string></dict>"
               "<key>notdict</key><string>x.png</string>"
               "</dict></plist>\n",
               out);
    // Closed before StoreInfo opens the same path, so the buffered text is really on disk when
    // it's read.
    std::fclose(out);
    const StoreInfo info(file);
    struct Case {
        const char* key;
        const char* icon;
    };
    // One good entry, then one kind of fault each: a dictionary without "Image", an empty name, a
    // path with folders, a string where a dictionary belongs, and a key that isn't in the file.
    for (const Case c : {Case{"silver", "StoreIcon-Silver.png"}, Case{"noimage", ""}, Case{"empty", ""},
                         Case{"folder", ""}, Case{"notdict", ""}, Case{"absent", ""}}) {
        EXPECT_EQ(info.iconName(c.key), c.icon) << c.key;
    }
    EXPECT_TRUE(harness.logContains("has no \"Image\" for absent"));
    EXPECT_TRUE(harness.logContains("not a bare file name"));
    std::remove(file.c_str());

    // Construction succeeds even without a file; each lookup then just comes back empty.
    const StoreInfo missing(::testing::TempDir() + "NoSuchStoreInfo.plist");
    EXPECT_EQ(missing.iconName("silver"), "");
    EXPECT_TRUE(harness.logContains("not read: no product icons"));
    resetProcessStateForTests();
}

}  // namespace
