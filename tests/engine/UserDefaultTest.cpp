/*
 * Checks the settings store against real files in a temporary folder: typed values, flush and
 * reload, interrupted writes and damaged files. The store is one shared instance, so each test
 * points it at its own folder and detaches it afterwards. Setters change memory only, flush writes
 * the file by way of a ".tmp" neighbour, and the first access after setFolder or reload reads it
 * back. A file that cannot be used is moved aside under a ".bad" name before anything new is
 * written in its place.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>

#include "ServiceTestSupport.h"
#include "engine/FileUtils.h"
#include "engine/Plist.h"
#include "engine/UserDefault.h"

namespace {

using engine::UserDefault;
using servicetest::LogCapture;
using servicetest::TempFolder;

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override { store->setFolder(dir.path()); }
    // The store outlives the fixture while dir does not, so the store is taken off the folder
    // before dir is destroyed. Draining the pool then lets go of the objects autoreleased during
    // the test.
    void TearDown() override {
        store->setInMemory();
        engine::AutoreleasePool::current().drain();
    }

    // Values chosen to be hard to write as XML text: the lowest int, fractions without an exact
    // binary form, markup characters, UTF-8 with a line break, and an empty string, which must
    // stay distinct from a missing key.
    void storeSample() {
        store->setBoolForKey("KVQ_AUTOLOGIN", false);
        store->setIntegerForKey("KVQ_SERVER_TYPE", 3);
        // Written as a subtraction because 2147483648 does not fit an int, so its negated literal
        // would have a wider type.
        store->setIntegerForKey("negative", -2147483647 - 1);
        store->setFloatForKey("KVQ_SOUNDVOL", 0.6f);
        store->setDoubleForKey("precise", 0.1);
        store->setStringForKey("THORNVALE_ZKNACCOUNT_EMAIL", "a<b>&\"c\"@d.e");
        // The literal is split after \x9F because a hex escape takes in every hex digit that
        // follows, and the "e" would be read as part of it.
        store->setStringForKey("unicode", "Gr\xC3\xBC\xC3\x9F"
                                          "e\nline");
        store->setStringForKey("empty", "");
    }
    // Where a default is passed it differs from the stored value, so a lost key cannot pass for a
    // stored one. The floating-point values are compared exactly: flush has to write enough digits
    // to restore the same bits.
    void expectSample() {
        EXPECT_FALSE(store->getBoolForKey("KVQ_AUTOLOGIN", true));
        EXPECT_EQ(store->getIntegerForKey("KVQ_SERVER_TYPE", 2), 3);
        EXPECT_EQ(store->getIntegerForKey("negative"), -2147483647 - 1);
        EXPECT_EQ(store->getFloatForKey("KVQ_SOUNDVOL", 1.0f), 0.6f);
        EXPECT_EQ(store->getDoubleForKey("precise"), 0.1);
        EXPECT_EQ(store->getStringForKey("THORNVALE_ZKNACCOUNT_EMAIL"), "a<b>&\"c\"@d.e");
        EXPECT_EQ(store->getStringForKey("unicode"), "Gr\xC3\xBC\xC3\x9F"
                                                     "e\nline");
        EXPECT_EQ(store->getStringForKey("empty", "default"), "");
    }

    UserDefault* store = UserDefault::getInstance();
    TempFolder dir;
};

TEST_F(UserDefaultTest, MissingFileReadsDefaultsWithALogLine) {
    // The capture starts after SetUp has called setFolder and still sees the line, so the file is
    // looked for at the first read and not when the folder is set.
    LogCapture log;
    EXPECT_TRUE(store->getBoolForKey("b", true));
    EXPECT_FALSE(store->getBoolForKey("b", false));
    EXPECT_EQ(store->getIntegerForKey("i", 7), 7);
    EXPECT_EQ(store->getFloatForKey("f", 0.6f), 0.6f);
    EXPECT_EQ(store->getDoubleForKey("d", -1.5), -1.5);
    EXPECT_EQ(store->getStringForKey("s", "x"), "x");
    EXPECT_FALSE(store->hasKey("b"));
    // Seven lookups came before this, and only the first of them may go to the disk.
    EXPECT_EQ(log.count("UserDefault: no stored settings"), 1u) << "read once, lazily";
    EXPECT_FALSE(dir.exists("UserDefault.xml")) << "reading writes nothing";
}

TEST_F(UserDefaultTest, EveryTypeSurvivesFlushAndReload) {
    storeSample();
    expectSample();  // seen at once, before any flush
    ASSERT_TRUE(store->flush());
    EXPECT_FALSE(dir.exists("UserDefault.xml.tmp"));

    // The file is an XML plist dictionary that other readers understand.
    std::string text = dir.read("UserDefault.xml");
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    engine::RefPtr<engine::Dictionary> asRead(engine::Plist::dictionaryFromFile(dir.path() + "UserDefault.xml"));
    ASSERT_TRUE(asRead);
    // One bool, two ints, a float, a double and three strings make eight entries.
    EXPECT_EQ(asRead->count(), 8u);
    EXPECT_EQ(asRead->valueForKey("KVQ_SERVER_TYPE")->getString(), "3");

    // Reload drops what is in memory, so from here on the sample can come only from the file.
    store->reload();
    expectSample();
    store->setFolder(dir.path());  // as a fresh run would
    expectSample();

    // A removal has to reach the file as well. If flush left the old entry there, the reload would
    // bring back 3 instead of the default 2.
    store->removeKey("KVQ_SERVER_TYPE");
    ASSERT_TRUE(store->flush());
    store->reload();
    EXPECT_EQ(store->getIntegerForKey("KVQ_SERVER_TYPE", 2), 2);
}

TEST_F(UserDefaultTest, ReadingWithAnotherType) {
    store->setBoolForKey("bool", true);
    store->setIntegerForKey("int", 2);
    store->setDoubleForKey("real", -2.75);
    store->setDoubleForKey("huge", 1e300);
    store->setDoubleForKey("nan", std::numeric_limits<double>::quiet_NaN());
    store->setStringForKey("text", "5");
    // Going through the file first checks that the kind of each value is stored too, and not only
    // its text.
    ASSERT_TRUE(store->flush());
    store->reload();

    // Numbers convert into each other; strings and numbers do not mix.
    EXPECT_EQ(store->getIntegerForKey("bool", 9), 1);
    EXPECT_EQ(store->getDoubleForKey("bool", 9), 1.0);
    EXPECT_TRUE(store->getBoolForKey("int", false));
    EXPECT_EQ(store->getFloatForKey("int", 9), 2.0f);
    // The fraction is cut off towards zero: -2.75 becomes -2, where rounding down would give -3.
    EXPECT_EQ(store->getIntegerForKey("real", 9), -2);
    EXPECT_TRUE(store->getBoolForKey("real", false));
    // 1e300 fits neither an int nor a float, so both reads give the default instead of a clamped
    // or undefined value.
    EXPECT_EQ(store->getIntegerForKey("huge", 9), 9);
    EXPECT_EQ(store->getFloatForKey("huge", 9), 9.0f);
    EXPECT_EQ(store->getIntegerForKey("nan", 9), 9);
    EXPECT_TRUE(store->getBoolForKey("nan", true));
    // An integer is not turned into text, and "text" holding "5" is not parsed as a number, so
    // these reads fall back to their defaults.
    EXPECT_EQ(store->getStringForKey("int", "d"), "d");
    EXPECT_EQ(store->getIntegerForKey("text", 9), 9);
    EXPECT_FALSE(store->getBoolForKey("text", false));
}

TEST_F(UserDefaultTest, CrashMidWriteLeavesTheOldFile) {
    storeSample();
    ASSERT_TRUE(store->flush());
    const std::string before = dir.read("UserDefault.xml");

    store->setIntegerForKey("KVQ_SERVER_TYPE", 1);
    store->setStringForKey("THORNVALE_ZKNACCOUNT_EMAIL", "changed@x.y");
    // The cuts are measured on the old file: nothing written, one byte, half of its length and one
    // byte less than its length. The capture is new in each round, so every cut has to log its own
    // message.
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, before.size() / 2, before.size() - 1}) {
        LogCapture log;
        // The failure is armed for one flush only, so it is set again in each round, and the later
        // flush succeeds without any reset.
        store->failNextFlushAfter(cut);
        EXPECT_FALSE(store->flush()) << cut;
        EXPECT_TRUE(log.contains("UserDefault: flush stopped")) << cut;
        EXPECT_EQ(dir.read("UserDefault.xml"), before) << cut;
        EXPECT_TRUE(dir.exists("UserDefault.xml.tmp")) << "a crash leaves its partial file behind";
        EXPECT_EQ(store->getIntegerForKey("KVQ_SERVER_TYPE"), 1) << "memory keeps the new values";
    }

    // The next run reads the old file and ignores the leftover.
    store->setFolder(dir.path());
    // Memory held server type 1 until setFolder dropped it; the sample expects 3, which only the
    // old file can supply.
    expectSample();
    // A later flush succeeds over the leftover.
    store->setIntegerForKey("KVQ_SERVER_TYPE", 1);
    ASSERT_TRUE(store->flush());
    EXPECT_FALSE(dir.exists("UserDefault.xml.tmp"));
    store->reload();
    EXPECT_EQ(store->getIntegerForKey("KVQ_SERVER_TYPE"), 1);
}

TEST_F(UserDefaultTest, BrokenFilesReadAsEmpty) {
    // The array root is a well-formed plist, but its top level is no dictionary. The binary case
    // gives its length of 11, eight letters and three bytes, because the zero byte would otherwise
    // end the string early.
    const std::pair<const char*, std::string> cases[] = {
        {"truncated", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>KVQ_SERVER_TYPE</key><integ"},
        {"not a plist", "hello"},
        {"empty", ""},
        {"array root", "<plist version=\"1.0\"><array><integer>1</integer></array></plist>"},
        {"binary junk", std::string("bplist00\xff\x00\x01", 11)},
    };
    for (const auto& [what, bytes] : cases) {
        // Copies are numbered with the oldest first, so without this removal ".bad1" would still
        // hold the bytes of the case before.
        std::filesystem::remove(dir.path() + "UserDefault.xml.bad1");
        dir.write("UserDefault.xml", bytes);
        store->setFolder(dir.path());
        LogCapture log;
        EXPECT_EQ(store->getIntegerForKey("KVQ_SERVER_TYPE", 2), 2) << what;
        EXPECT_TRUE(log.contains("UserDefault: ")) << what;
        // The broken file is kept aside rather than overwritten unseen.
        EXPECT_EQ(dir.read("UserDefault.xml.bad1"), bytes) << what;
        // Once the broken file is out of the way the store works as usual, and this flush creates
        // a new file under the normal name.
        store->setIntegerForKey("KVQ_SERVER_TYPE", 3);
        ASSERT_TRUE(store->flush()) << what;
        store->reload();
        EXPECT_EQ(store->getIntegerForKey("KVQ_SERVER_TYPE", 2), 3) << what;
    }

    // Values of kinds the store does not keep are skipped, the rest kept.
    dir.write("UserDefault.xml",
              "<plist version=\"1.0\"><dict><key>list</key><array/><key>KVQ_AUTOLOGIN</key><false/></dict></plist>");
    store->setFolder(dir.path());
    LogCapture log;
    EXPECT_FALSE(store->getBoolForKey("KVQ_AUTOLOGIN", true));
    EXPECT_FALSE(store->hasKey("list"));
    // Only the array is counted as skipped; the bool beside it was loaded.
    EXPECT_TRUE(log.contains("skipped 1"));
}

TEST_F(UserDefaultTest, AFailedFlushIsReportedAndKeepsTheValues) {
    store->setIntegerForKey("k", 4);
    ASSERT_TRUE(store->flush());
    dir.write("UserDefault.xml.tmp/in-the-way", "x");  // a folder where the temporary file goes
    LogCapture log;
    store->setIntegerForKey("k", 5);
    EXPECT_FALSE(store->flush());
    EXPECT_TRUE(log.contains("UserDefault: cannot create"));
    EXPECT_EQ(store->getIntegerForKey("k", 4), 5);
    // Memory held 5 after the failed flush. Reload discards that, and the 4 of the last good flush
    // comes back.
    store->reload();
    EXPECT_EQ(store->getIntegerForKey("k"), 4) << "the file is untouched";
}

// Reads in binary mode so that no byte is translated. The path must exist, since file_size throws
// otherwise; an empty file gives an empty string.
std::string readWhole(const std::filesystem::path& path) {
    std::string bytes(std::filesystem::file_size(path), '\0');
    std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Every byte of every file under the folder, by content.
std::multiset<std::string> contentsUnder(const std::string& folder) {
    // Files are looked up by content, so the test does not depend on the names given to the
    // copies. The recursive walk also finds a file inside a folder that was moved aside.
    std::multiset<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) found.insert(readWhole(entry.path()));
    return found;
}

// Keys run from k0 to k(count - 1), so a count of 2 gives k0 and k1.
std::string manyKeys(std::size_t count) {
    std::string xml = "<plist version=\"1.0\"><dict>";
    for (std::size_t i = 0; i < count; ++i) xml += "<key>k" + std::to_string(i) + "</key><integer>1</integer>";
    return xml + "</dict></plist>";
}

// Each case damages the settings file one or more times; each time, a run
// reads defaults, stores a value and flushes. Afterwards every damaged
// original is still somewhere in the folder and the last value is stored.
TEST_F(UserDefaultTest, NoStoredByteIsLost) {
    // Each returns the bytes that must survive.
    using Damage = std::function<std::string(const TempFolder&)>;
    const Damage tooLarge = [](const TempFolder& d) {
        // Sparse: past the size limit without writing all of it.
        const std::string path = d.write("UserDefault.xml", "head");
        // Growing the file fills the gap with zeros. With "tail" appended it ends up five bytes
        // over the limit, and the marks at both ends reveal a copy cut at either side. The
        // temporary stream closes with its statement, before the file is read back.
        std::filesystem::resize_file(path, engine::FileUtils::kMaxFileSize + 1);
        std::ofstream(path, std::ios::binary | std::ios::app) << "tail";
        return readWhole(path);
    };
    const Damage unreadable = [](const TempFolder& d) {
        // What even root cannot read: a folder in the file's place.
        std::filesystem::remove(d.path() + "UserDefault.xml");
        d.write("UserDefault.xml/inside", "folder contents");
        return std::string("folder contents");
    };
    const Damage corrupt = [](const TempFolder& d) {
        d.write("UserDefault.xml", "<plist><dict><key>KVQ_USER_ID</key><string>12");
        return d.read("UserDefault.xml");
    };
    const Damage otherCorrupt = [](const TempFolder& d) {
        d.write("UserDefault.xml", "not a plist");
        return d.read("UserDefault.xml");
    };
    const Damage tooManyKeys = [](const TempFolder& d) {
        // One key over the limit is enough to have the file refused; AStoreAtTheKeyLimitReadsWhole
        // covers the limit itself.
        d.write("UserDefault.xml", manyKeys(UserDefault::kMaxKeys + 1));
        return d.read("UserDefault.xml");
    };
    // A row must not be longer than kMaxKeptAside: beyond that the oldest copy is dropped, and its
    // original would be reported as lost.
    const std::pair<const char*, std::vector<Damage>> cases[] = {
        {"too large", {tooLarge}},
        {"unreadable", {unreadable}},
        {"two corrupt in a row", {corrupt, otherCorrupt}},
        {"too many keys", {tooManyKeys}},
        {"each kind in a row", {tooLarge, unreadable, corrupt, tooManyKeys}},
    };
    for (const auto& [what, damages] : cases) {
        TempFolder folder;
        std::vector<std::string> originals;
        for (std::size_t run = 0; run < damages.size(); ++run) {
            originals.push_back(damages[run](folder));
            store->setFolder(folder.path());
            LogCapture log;
            // The run before stored its number, but the damage has replaced that file and
            // setFolder dropped the memory, so the default -1 must come back.
            EXPECT_EQ(store->getIntegerForKey("run", -1), -1) << what << " " << run;
            EXPECT_TRUE(log.contains("starting empty (kept as")) << what << " " << run;
            store->setIntegerForKey("run", static_cast<int>(run));
            ASSERT_TRUE(store->flush()) << what << " " << run;
        }
        const std::multiset<std::string> found = contentsUnder(folder.path());
        for (std::size_t run = 0; run < originals.size(); ++run)
            EXPECT_TRUE(found.count(originals[run])) << what << ": the original of run " << run << " is lost";
        // Setting the folder again forces a read from disk. For the row of four the last run
        // stored 3, which is the size less one.
        store->setFolder(folder.path());
        EXPECT_EQ(store->getIntegerForKey("run", -1), static_cast<int>(damages.size()) - 1) << what;
    }
    // The store still points at the last case's folder, which went out of scope with its loop
    // round.
    store->setFolder(dir.path());
}

TEST_F(UserDefaultTest, AStoreAtTheKeyLimitReadsWhole) {
    dir.write("UserDefault.xml", manyKeys(UserDefault::kMaxKeys));
    store->setFolder(dir.path());
    EXPECT_TRUE(store->hasKey("k0"));
    EXPECT_TRUE(store->hasKey("k" + std::to_string(UserDefault::kMaxKeys - 1)));
    EXPECT_FALSE(dir.exists("UserDefault.xml.bad1"));
}

// With two runs over the limit, "broken 0" and "broken 1" are dropped. The formula below then
// gives "broken 2" for ".bad1" and one more for each higher number.
TEST_F(UserDefaultTest, AtMostAFewCopiesAreKeptTheNewest) {
    const int runs = UserDefault::kMaxKeptAside + 2;
    for (int run = 0; run < runs; ++run) {
        dir.write("UserDefault.xml", "broken " + std::to_string(run));
        store->setFolder(dir.path());
        // The lookup matters for more than its result: reading is lazy, and it is this read that
        // moves the broken file aside.
        EXPECT_FALSE(store->hasKey("k"));
        ASSERT_TRUE(store->flush());
    }
    for (int n = 1; n <= UserDefault::kMaxKeptAside; ++n)
        EXPECT_EQ(dir.read("UserDefault.xml.bad" + std::to_string(n)),
                  "broken " + std::to_string(runs - UserDefault::kMaxKeptAside + n - 1));
    EXPECT_FALSE(dir.exists("UserDefault.xml.bad" + std::to_string(UserDefault::kMaxKeptAside + 1)));
}

TEST_F(UserDefaultTest, AFileThatCannotBeKeptAsideIsNeverWrittenOver) {
    // A folder whose path leaves room for "UserDefault.xml" within the path
    // limit but not for the kept-aside name: the move fails, the read works.
    std::string folder = dir.path();
    // PATH_MAX counts the closing zero. Where it is 4096 and the name has 15 characters, the
    // folder gets 4078: the file's path is then 4093 long and fits, while ".bad1" would make it
    // 4098, over the 4095 allowed.
    const std::size_t length = PATH_MAX - 1 - std::strlen(UserDefault::kFileName) - 2;
    while (folder.size() < length) {
        // One character is kept back for the slash, and parts of at most 200 stay below the usual
        // limit of 255 for a single name. If only one character is left, room is 0 and just a
        // slash is added, so the length is still met exactly.
        const std::size_t room = length - folder.size() - 1;
        folder += std::string(std::min<std::size_t>(room, 200), 'd') + "/";
    }
    ASSERT_EQ(folder.size(), length);
    std::filesystem::create_directories(folder);
    const std::string path = folder + UserDefault::kFileName;
    std::ofstream(path, std::ios::binary) << "not a plist";

    store->setFolder(folder);
    LogCapture log;
    EXPECT_EQ(store->getIntegerForKey("k", 4), 4);
    EXPECT_EQ(log.count("cannot be kept aside"), 1u);
    store->setIntegerForKey("k", 5);
    // The unreadable file is the only copy of its bytes, so flush refuses for as long as it cannot
    // be moved. The refusals add no log lines of their own.
    EXPECT_FALSE(store->flush());
    EXPECT_FALSE(store->flush());
    EXPECT_EQ(log.count("UserDefault: "), 1u) << "said once";
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a plist");
    EXPECT_EQ(store->getIntegerForKey("k", 4), 5) << "memory keeps the value";
    store->setFolder(dir.path());
}

TEST_F(UserDefaultTest, InMemoryModeTouchesNoFile) {
    storeSample();
    ASSERT_TRUE(store->flush());
    store->setInMemory();
    EXPECT_FALSE(store->hasKey("KVQ_SERVER_TYPE")) << "starts empty";
    EXPECT_EQ(store->filePath(), "");
    store->setIntegerForKey("KVQ_SERVER_TYPE", 1);
    // Flush reports success here although there is no file to write, so callers need no special
    // case for this mode.
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(store->getIntegerForKey("KVQ_SERVER_TYPE"), 1);
    store->setFolder(dir.path());
    EXPECT_EQ(store->getIntegerForKey("KVQ_SERVER_TYPE"), 3) << "the file never saw the in-memory value";
}

}  // namespace
