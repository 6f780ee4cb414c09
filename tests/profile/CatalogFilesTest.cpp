// Saving over an old cache file, the line reader, escaping and picture names.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CatalogTestSupport.h"
#include "profile/Contract.h"

namespace profiletest {
namespace {

// Tests here keep a one-unit file on disk while a far larger set waits in memory, so a save that
// damages the old file shows up as a difference from old_.
class CatalogSave : public CatalogTest {
protected:
    // Must run before the larger reply is stored. It returns void because the ASSERT macros need
    // that, and a failing one leaves only this helper, not the calling test.
    void saveSmallUnitCatalog() {
        ASSERT_TRUE(UnitData::storeDataFromServer(patchReply(1, {{1, Entry().s(1, "Legionary")}})));
        ASSERT_TRUE(UnitData::saveDataToFile());
        old_ = readWhole(path("/UnitData.dat"));
    }
    static RT::Hashtable largeUnitReply() {
        std::vector<std::pair<int, Entry>> entries;
        // The fixed part of each name is 31 characters, so 500 names alone come to more than
        // 15,500 bytes, well past the 4096-byte limit set in the halfway test.
        for (int id = 1; id <= 500; ++id)
            entries.push_back({id, Entry().s(1, "A unit with a rather long name " + std::to_string(id)).i(5, id)});
        return patchReply(2, entries);
    }
    std::string old_;
};

TEST_F(CatalogSave, FailureToOpenTheTemporaryFileKeepsTheOldFile) {
    saveSmallUnitCatalog();
    ASSERT_TRUE(UnitData::storeDataFromServer(largeUnitReply()));
    // A directory under the temporary name makes opening it for writing fail even for root, whom
    // permission bits would not stop.
    std::filesystem::create_directory(path("/UnitData.dat.tmp"));  // nothing can be written there
    EXPECT_FALSE(UnitData::saveDataToFile());
    EXPECT_EQ(readWhole(path("/UnitData.dat")), old_);
    EXPECT_TRUE(harness_.logContains("the old file stays"));
}

TEST_F(CatalogSave, FailureHalfwayThroughKeepsTheOldFile) {
    saveSmallUnitCatalog();
    ASSERT_TRUE(UnitData::storeDataFromServer(largeUnitReply()));
    // A child that may not write more than 4 KiB: the write of the new file
    // fails halfway.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child inherits the 500 units in memory, and its size limit never reaches the test
    // process. With SIGXFSZ ignored, an oversized write returns an error instead of killing the
    // child. _exit skips the exit handlers and buffered output copied from the parent. The exit
    // code is inverted: 0 means the save failed as wanted.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(UnitData::saveDataToFile() ? 1 : 0);
    }
    int status = 0;
    // Waiting first ensures the child has finished with the files before they are compared.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit, so a child killed by a signal must
    // stop the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success";
    EXPECT_EQ(readWhole(path("/UnitData.dat")), old_);
    EXPECT_FALSE(std::filesystem::exists(path("/UnitData.dat.tmp")));

    // And without the limit it goes through.
    ASSERT_TRUE(UnitData::saveDataToFile());
    ASSERT_TRUE(UnitData::loadDataFromFile());
    EXPECT_EQ(UnitData::getUnitDataArray().size(), 500u);
}

TEST_F(CatalogSave, CachePathJoinsFolderAndFileName) {
    // Plain joining would give "/data/cache//UnitData.dat" here, yet both spellings of the folder
    // must lead to the same path.
    CatalogFiles::setCacheFolderProvider([] { return std::string("/data/cache/"); });
    EXPECT_EQ(CatalogFiles::cachePath("/UnitData.dat"), "/data/cache/UnitData.dat");
    CatalogFiles::setCacheFolderProvider([] { return std::string("/data/cache"); });
    EXPECT_EQ(CatalogFiles::cachePath("/UnitData.dat"), "/data/cache/UnitData.dat");
    // No answer: the engine's writable folder.
    CatalogFiles::setCacheFolderProvider([] { return std::string(); });
    EXPECT_EQ(CatalogFiles::cacheFolder(), engine::FileUtils::getInstance()->getWritablePath());
}

// Leading blanks, a sign and trailing text are accepted, so "1\r" from a file with CRLF line ends
// still reads as 1. At least one digit is required, and 2147483648, one above INT_MAX, is refused
// rather than wrapped or clamped.
TEST(CatalogLineReader, NumberLines) {
    const struct {
        const char* line;
        bool ok;
        int value;
    } cases[] = {
        {"12", true, 12},
        {"12abc", true, 12},
        {"  -7 x", true, -7},
        {"+3", true, 3},
        {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
        {"2147483648", false, 0},
        {"99999999999999999999", false, 0},
        {"", false, 0},
        {"abc", false, 0},
        {"-", false, 0},
        {"1\r", true, 1},
    };
    for (const auto& c : cases) {
        int v = 0;
        EXPECT_EQ(CatalogLineReader::parseInt(c.line, v), c.ok) << '"' << c.line << '"';
        // The output is compared only on success; its content after a failed parse is left open.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.line;
        }
    }
}

TEST(CatalogLineReader, BoolsAndStrings) {
    // After C++ unescaping, the fourth line holds a backslash before n, two before c and one
    // before x. Its leading space belongs to the value.
    CatalogLineReader in("1\n2\n0\n a\\nb\\\\c\\x\n\nlast\ncut");
    bool b = false;
    ASSERT_TRUE(in.readBool(b));
    EXPECT_TRUE(b);
    ASSERT_TRUE(in.readBool(b));
    EXPECT_FALSE(b);  // only 1 is true
    ASSERT_TRUE(in.readBool(b));
    EXPECT_FALSE(b);
    std::string s;
    ASSERT_TRUE(in.readString(s));
    EXPECT_EQ(s, " a\nb\\c\\x");  // an unknown escape stays as written
    // An empty line is a valid string, though parseInt refuses it as a number.
    ASSERT_TRUE(in.readString(s));
    EXPECT_EQ(s, "");
    ASSERT_TRUE(in.readString(s));
    EXPECT_EQ(s, "last");
    // A line without its line feed is cut short: it is no value.
    EXPECT_FALSE(in.readString(s));
    EXPECT_TRUE(in.ranOut());
}

// Single dots may repeat, but two in a row are refused anywhere, even in "x..png", and so are both
// kinds of slash.
TEST(CatalogFileNames, OnlyBareFileNamesAreUsed) {
    const struct {
        const char* name;
        bool bare;
    } cases[] = {
        {"medal.png", true},    {"a.b.c.png", true}, {"", false},       {"../x.png", false}, {"dir/x.png", false},
        {"/etc/passwd", false}, {"..", false},       {"x..png", false}, {"a\\b.png", false},
    };
    for (const auto& c : cases) EXPECT_EQ(CatalogFiles::isBareFileName(c.name), c.bare) << c.name;

    // Must exist before the getter runs, so that its log message is captured.
    engine::testing::Harness harness;
    MedalData medal(1, "Star", "", "../../secrets.png", false);
    EXPECT_EQ(medal.getPictureFileName(), "");
    EXPECT_TRUE(harness.logContains("not a bare file name"));
    // The same object now yields the name, so the check follows the current field value, not an
    // earlier result.
    medal.picture = "star.png";
    EXPECT_EQ(medal.getPictureFileName(), "star.png");
    Contract contract;
    contract.image = "maps/contract1.png";
    EXPECT_EQ(contract.getImageFileName(), "");
    contract.image = "contract1.png";
    EXPECT_EQ(contract.getImageFileName(), "contract1.png");
}

}  // namespace
}  // namespace profiletest
