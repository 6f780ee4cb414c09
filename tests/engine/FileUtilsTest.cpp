/*
 * Checks how one shared FileUtils object turns file names into full paths and bytes: roots
 * searched in order, cached answers, recorded misses, a low-resolution variant of a name, a read
 * limit and the writable folder. The fixture gives each test a temporary folder and resets the
 * shared object before and after it, because roots, flags and caches would otherwise carry over.
 * Several tests write files whose content tells their root, so the string read back shows which
 * root answered.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ServiceTestSupport.h"
#include "engine/FileUtils.h"

namespace {

using engine::FileUtils;
using servicetest::LogCapture;
using servicetest::TempFolder;

class FileUtilsTest : public ::testing::Test {
protected:
    // The object is shared by the whole process, so it is reset on both sides: before, in case
    // another suite left state in it, and after, so that no later suite inherits roots inside this
    // test's temporary folder.
    void SetUp() override { files->reset(); }
    void TearDown() override { files->reset(); }
    FileUtils* files = FileUtils::getInstance();
    TempFolder dir;
};

TEST_F(FileUtilsTest, LowResolutionNames) {
    // The suffix goes before the last dot of the last path component, so archive.tar.gz becomes
    // archive.tar-lowres.gz. A dot in a folder name does not count, nor does a leading dot, so
    // dir.d/noext and .hidden get the suffix at their end.
    const std::pair<const char*, const char*> cases[] = {
        {"unit.png", "unit-lowres.png"},
        {"sheets/unit.plist", "sheets/unit-lowres.plist"},
        {"archive.tar.gz", "archive.tar-lowres.gz"},
        {"noext", "noext-lowres"},
        {"dir.d/noext", "dir.d/noext-lowres"},
        {".hidden", ".hidden-lowres"},
    };
    for (auto [name, variant] : cases) EXPECT_EQ(FileUtils::lowResolutionName(name), variant) << name;
}

TEST_F(FileUtilsTest, LookupOverRootsAndMisses) {
    dir.write("a/shared.png", "a");
    dir.write("b/shared.png", "b");
    dir.write("b/only-b.png", "B");
    std::filesystem::create_directories(dir.path() + "a/folder.png");
    // One root is given without its final slash and one with it. Both come back with exactly one,
    // so a file name can be appended directly.
    files->setSearchPaths({dir.path() + "a", dir.path() + "b/"});
    EXPECT_EQ(files->getSearchPaths(), (std::vector<std::string>{dir.path() + "a/", dir.path() + "b/"}));

    EXPECT_EQ(files->fullPathForFilename("shared.png"), dir.path() + "a/shared.png");
    EXPECT_EQ(files->fullPathForFilename("only-b.png"), dir.path() + "b/only-b.png");
    EXPECT_EQ(files->getStringFromFile("shared.png"), "a");
    // An absolute path comes back as it is, even for a file that does not exist, and this lookup
    // records no miss. Reading such a path does record one, as absent.bin shows below.
    EXPECT_EQ(files->fullPathForFilename("/no/such/absolute.png"), "/no/such/absolute.png");

    LogCapture log;
    EXPECT_FALSE(files->isFileExist("gone.png"));
    EXPECT_FALSE(files->isFileExist("folder.png"));  // a folder is not a file
    EXPECT_TRUE(files->misses().empty()) << "asking whether a file exists is not a miss";

    EXPECT_EQ(files->fullPathForFilename("gone.png"), "");
    EXPECT_EQ(files->fullPathForFilename("gone.png"), "");
    EXPECT_TRUE(files->getDataFromFile("gone.png").empty());
    EXPECT_TRUE(files->getDataFromFile(dir.path() + "absent.bin").empty());
    // Three failed requests for gone.png leave one entry, placed by its first miss, and one log
    // line.
    EXPECT_EQ(files->misses(), (std::vector<std::string>{"gone.png", dir.path() + "absent.bin"}));
    EXPECT_EQ(log.count("gone.png"), 1u);

    files->clearMisses();
    EXPECT_TRUE(files->misses().empty());
}

TEST_F(FileUtilsTest, TheMissingFileAlertRecordsTheMissesMadeWhileItIsOn) {
    files->setSearchPaths({dir.path()});
    EXPECT_TRUE(files->isPopupNotify());
    files->setPopupNotify(false);
    // With the alert off, this miss goes into misses() but not into notifiedMisses().
    EXPECT_EQ(files->fullPathForFilename("BorderPreview.png"), "");
    files->setPopupNotify(true);
    EXPECT_TRUE(files->getDataFromFile("codex.png").empty());
    EXPECT_EQ(files->fullPathForFilename("codex.png"), "");
    EXPECT_FALSE(files->isFileExist("asked.png"));
    // Unlike misses(), the alert list keeps repeats: the failed read and the failed lookup of
    // codex.png each add an entry. The isFileExist question adds nothing to either list.
    EXPECT_EQ(files->notifiedMisses(), (std::vector<std::string>{"codex.png", "codex.png"}));
    EXPECT_EQ(files->misses(), (std::vector<std::string>{"BorderPreview.png", "codex.png"}));

    files->setPopupNotify(false);
    files->reset();
    EXPECT_TRUE(files->isPopupNotify());
    EXPECT_TRUE(files->notifiedMisses().empty());
}

// A lookup, found or not, asks the file system once until the purge or a
// change of roots; only a read that finds the file gone looks again.
TEST_F(FileUtilsTest, LookupsAreCachedFoundOrNotUntilPurged) {
    dir.write("b/unit.png", "b");
    files->setSearchPaths({dir.path() + "a", dir.path() + "b"});
    EXPECT_EQ(files->fullPathForFilename("unit.png"), dir.path() + "b/unit.png");
    dir.write("a/unit.png", "a");
    // The new a/unit.png would win a fresh search, but the path into b is cached, so the read
    // still goes there until the purge.
    EXPECT_EQ(files->getStringFromFile("unit.png"), "b");
    files->purgeCachedEntries();
    EXPECT_EQ(files->getStringFromFile("unit.png"), "a");

    std::filesystem::remove(dir.path() + "a/unit.png");
    EXPECT_EQ(files->fullPathForFilename("unit.png"), dir.path() + "a/unit.png") << "the cached answer";
    EXPECT_TRUE(files->isFileExist("unit.png"));
    EXPECT_EQ(files->getStringFromFile("unit.png"), "b") << "the read finds it gone and looks again";
    // The repeated search also replaced the cached answer, so this lookup gives the path into b
    // without a purge.
    EXPECT_EQ(files->fullPathForFilename("unit.png"), dir.path() + "b/unit.png");

    LogCapture log;
    EXPECT_EQ(files->fullPathForFilename("late.png"), "");
    dir.write("b/late.png", "late");
    EXPECT_EQ(files->fullPathForFilename("late.png"), "") << "a miss is cached too";
    EXPECT_FALSE(files->isFileExist("late.png"));
    EXPECT_EQ(log.count("late.png"), 1u) << "and logged once";
    files->purgeCachedEntries();
    EXPECT_EQ(files->fullPathForFilename("late.png"), dir.path() + "b/late.png");

    // An existence question caches its negative answer too, so the file written next would stay
    // unseen if the roots did not change.
    EXPECT_FALSE(files->isFileExist("extra.png"));
    dir.write("c/extra.png", "c");
    files->addSearchPath(dir.path() + "c");
    EXPECT_TRUE(files->isFileExist("extra.png")) << "a new root forgets the cached answers";
    std::filesystem::remove(dir.path() + "c/extra.png");
    // Setting the roots drops a cached positive answer as well; otherwise the deleted file would
    // still be reported as existing.
    files->setSearchPaths({dir.path() + "a", dir.path() + "c"});
    EXPECT_FALSE(files->isFileExist("extra.png"));
}

TEST_F(FileUtilsTest, ForcedLowResolutionPrefersTheVariantAndFallsBack) {
    dir.write("hi/unit.png", "hi");
    dir.write("lo/unit-lowres.png", "lo");
    dir.write("hi/map.png", "map");
    files->setSearchPaths({dir.path() + "hi", dir.path() + "lo"});

    EXPECT_EQ(files->getStringFromFile("unit.png"), "hi");
    files->setForceLowResolution(true);
    EXPECT_EQ(files->getStringFromFile("unit.png"), "lo") << "the variant wins even from a later root";
    EXPECT_EQ(files->getStringFromFile("map.png"), "map");
    // The variant is preferred for an absolute path too: lo/unit.png itself was never written,
    // only lo/unit-lowres.png.
    EXPECT_EQ(files->fullPathForFilename(dir.path() + "lo/unit.png"), dir.path() + "lo/unit-lowres.png");
    EXPECT_EQ(files->fullPathForFilename("nothing.png"), "");
    EXPECT_EQ(files->misses(), (std::vector<std::string>{"nothing.png"})) << "the variant's absence is no miss";
    files->setForceLowResolution(false);
    // Turning the flag off takes effect at once, so an answer found for the variant must not be
    // reused for the plain name.
    EXPECT_EQ(files->getStringFromFile("unit.png"), "hi");
}

TEST_F(FileUtilsTest, ReadsAreBounded) {
    std::string big = dir.write("big.bin", "");
    // One byte over the limit is the smallest size that must be refused.
    std::filesystem::resize_file(big, FileUtils::kMaxFileSize + 1);  // sparse, costs no disk
    std::string fits = dir.write("fits.bin", "");
    std::filesystem::resize_file(fits, 3);
    LogCapture log;
    EXPECT_TRUE(files->getDataFromFile(big).empty());
    EXPECT_TRUE(log.contains("limit"));
    // The bytes that resize_file adds read as zero, so three zeros mean that the whole file came
    // back.
    EXPECT_EQ(files->getDataFromFile(fits), (std::vector<unsigned char>{0, 0, 0}));
}

TEST_F(FileUtilsTest, WritablePath) {
    files->setWritablePath(dir.path() + "nested/store");
    // Setting the path creates nothing. The folder and its parents are made when the path is asked
    // for, which also adds the final slash.
    EXPECT_FALSE(dir.exists("nested"));
    EXPECT_EQ(files->getWritablePath(), dir.path() + "nested/store/");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "nested/store"));

    const char* old = std::getenv("XDG_DATA_HOME");
    // The value is copied because the pointer from getenv may no longer be valid after setenv. It
    // is put back at the end, and a variable that was unset is unset again rather than left empty.
    std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", (dir.path() + "xdg").c_str(), 1);
    files->setWritablePath("");
    // The path now comes from XDG_DATA_HOME with vosk/ below it, and asking for it creates both
    // levels.
    EXPECT_EQ(files->getWritablePath(), dir.path() + "xdg/vosk/");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "xdg/vosk"));
    if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
