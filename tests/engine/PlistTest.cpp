/*
 * Checks the reading of property lists into Dictionary, Array and String objects, from XML and
 * binary bytes, from files and through PlistCache. Most inputs are built here: libplist turns XML
 * into binary, while the byte builders write binary plists by hand, to get shapes such as cycles,
 * shared objects and repeated keys. The dump function turns a read tree into one line of text for
 * comparison. Results are autoreleased and no frames run in the fixture's tests, so its teardown
 * drains the pool. Bad input must give null and a log line that names the reader.
 */
#include <gtest/gtest.h>

#include <plist/plist.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ServiceTestSupport.h"
#include "engine/FileUtils.h"
#include "engine/Plist.h"
#include "engine/PlistCache.h"
#include "engine/testing/Harness.h"

namespace {

using engine::Array;
using engine::Dictionary;
using engine::FileUtils;
using engine::Plist;
using engine::PlistCache;
using engine::Ref;
using engine::String;
using servicetest::LogCapture;
using servicetest::TempFolder;

// The span only borrows the bytes, so the text must outlive its use; a temporary passed here lasts
// until the end of the full expression, long enough for a direct call.
std::span<const unsigned char> bytesOf(const std::string& text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// A compact text of a read tree: {k=v,...}, [a,b], "text".
std::string dump(const Ref* object) {
    // Numbers, booleans, dates and data are read as String too, so they all show up in quotes. A
    // null object fails each cast and ends as the question mark.
    if (auto* s = dynamic_cast<const String*>(object)) return '"' + s->getString() + '"';
    std::string out;
    if (auto* a = dynamic_cast<const Array*>(object)) {
        out = "[";
        // The opening bracket is one character, so a longer text means an item has been written
        // and a comma is due.
        for (const Ref* item : *a) out += (out.size() > 1 ? "," : "") + dump(item);
        return out + "]";
    }
    if (auto* d = dynamic_cast<const Dictionary*>(object)) {
        out = "{";
        for (const auto& [key, value] : d->entries()) out += (out.size() > 1 ? "," : "") + key + "=" + dump(value);
        return out + "}";
    }
    return "?";
}

const char* const kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>Name</key><string>Legionary &amp; co</string>
	<key>Motto</key><string>Grüße Gott</string>
	<key>Count</key><integer>-5</integer>
	<key>Scale</key><real>0.5</real>
	<key>Whole</key><real>3</real>
	<key>Solid</key><true/>
	<key>Hidden</key><false/>
	<key>When</key><date>2024-01-02T03:04:05Z</date>
	<key>Blob</key><data>aGVsbG8=</data>
	<key>Frames</key>
	<array>
		<string>a.png</string>
		<dict><key>Delay</key><real>0.25</real><key>Empty</key><array/></dict>
		<array><integer>1</integer><integer>2</integer></array>
	</array>
	<key>Inner</key><dict><key>Deeper</key><dict/></dict>
</dict>
</plist>
)";

// The values as the reader gives them: booleans become 1 and 0, a whole real loses its fraction,
// and date and data keep the text they have in the XML.
const char* const kExpected =
    R"({Name="Legionary & co",Motto="Grüße Gott",Count="-5",Scale="0.5",Whole="3",Solid="1",Hidden="0",)"
    R"(When="2024-01-02T03:04:05Z",Blob="aGVsbG8=",Frames=["a.png",{Delay="0.25",Empty=[]},["1","2"]],)"
    R"(Inner={Deeper={}}})";

// Expects XML that libplist can parse. The buffer and the tree belong to libplist, so the bytes
// are copied out before both are freed.
std::string toBinary(const std::string& xml) {
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &root);
    char* bin = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    std::string out(bin, length);
    plist_to_bin_free(bin);
    plist_free(root);
    return out;
}

// A binary plist of arrays only: object i holds references to refs[i].
std::string binaryArrays(const std::vector<std::vector<std::uint32_t>>& refs) {
    // Writes the low 32 bits, highest byte first, as the format stores numbers; a 64-bit value
    // takes two calls, the upper half first.
    auto be32 = [](std::string& out, std::uint64_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const auto& children : refs) {
        offsets.push_back(out.size());
        // The low half of the marker byte holds the count up to 14, so three children give 0xA3.
        // From 15 on it is all ones and a four-byte integer follows: twenty children give AF 12 00
        // 00 00 14.
        if (children.size() < 15) {
            out.push_back(static_cast<char>(0xA0 | children.size()));
        } else {
            out += "\xAF\x12";
            be32(out, children.size());
        }
        for (std::uint32_t child : children) be32(out, child);
    }
    std::uint64_t table = out.size();
    for (std::uint64_t offset : offsets) be32(out, offset);
    // The trailer is 32 bytes: six zeros, the width of an offset and of a reference (four bytes
    // each), then the number of objects, the index of the root and the start of the offset table.
    out += std::string(6, '\0') + "\x04\x04";
    for (std::uint64_t v : {std::uint64_t{refs.size()}, std::uint64_t{0}, table}) {
        be32(out, v >> 32);
        be32(out, v & 0xFFFFFFFF);
    }
    return out;
}

// A binary plist of one dictionary from short ASCII texts to short ASCII texts.
std::string binaryDictionary(const std::vector<std::pair<std::string, std::string>>& entries) {
    auto be32 = [](std::string& out, std::uint64_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    const std::uint64_t n = entries.size();
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets{out.size()};
    // The count is written in the long form whatever its size, so the same code serves two entries
    // and thousands.
    out += "\xDF\x12";
    be32(out, n);
    // Object 0 is the dictionary itself. With two entries the keys are objects 1 and 2 and the
    // values 3 and 4, which is why the loop below writes the keys first and then the values.
    for (std::uint64_t i = 0; i < 2 * n; ++i) be32(out, 1 + i);  // keys 1..n, then values
    for (int half = 0; half < 2; ++half) {
        for (const auto& entry : entries) {
            const std::string& text = half == 0 ? entry.first : entry.second;
            offsets.push_back(out.size());
            // The length shares a byte with the marker, so a text must stay below 15 characters;
            // two characters give 0x52.
            out.push_back(static_cast<char>(0x50 | text.size()));
            out += text;
        }
    }
    std::uint64_t table = out.size();
    for (std::uint64_t offset : offsets) be32(out, offset);
    out += std::string(6, '\0') + "\x04\x04";
    for (std::uint64_t v : {std::uint64_t{offsets.size()}, std::uint64_t{0}, table}) {
        be32(out, v >> 32);
        be32(out, v & 0xFFFFFFFF);
    }
    return out;
}

// <dict> of that many keys k0, k1, ... to true.
std::string xmlDictionary(std::size_t keys) {
    std::string xml = "<dict>";
    for (std::size_t i = 0; i < keys; ++i) xml += "<key>k" + std::to_string(i) + "</key><true/>";
    return xml + "</dict>";
}

std::string xmlPlist(const std::string& body) { return "<plist>" + body + "</plist>"; }

class PlistTest : public ::testing::Test {
protected:
    // FileUtils is shared, so search paths and recorded misses from one test would otherwise show
    // up in the next.
    void SetUp() override { engine::FileUtils::getInstance()->reset(); }
    void TearDown() override {
        engine::FileUtils::getInstance()->reset();
        engine::AutoreleasePool::current().drain();
    }
};

TEST_F(PlistTest, XmlAndBinaryReadAlike) {
    Dictionary* fromXml = Plist::dictionaryFromData(bytesOf(kXml));
    ASSERT_TRUE(fromXml);
    EXPECT_EQ(dump(fromXml), kExpected);
    // The one reference is the pool's: a caller that wants to keep the result past the next drain
    // has to retain it.
    EXPECT_EQ(fromXml->referenceCount(), 1u);
    EXPECT_TRUE(engine::AutoreleasePool::current().contains(fromXml));
    EXPECT_TRUE(fromXml->valueForKey("Solid")->boolValue());
    EXPECT_FALSE(fromXml->valueForKey("Hidden")->boolValue());
    EXPECT_EQ(fromXml->valueForKey("Count")->intValue(), -5);

    std::string binary = toBinary(kXml);
    // Makes sure the second half really reads binary; with XML bytes the comparison would prove
    // nothing.
    ASSERT_EQ(binary.rfind("bplist00", 0), 0u);
    Dictionary* fromBinary = Plist::dictionaryFromData(bytesOf(binary));
    ASSERT_TRUE(fromBinary);
    // The binary writer may reorder keys; compare entry by entry.
    ASSERT_EQ(fromBinary->count(), fromXml->count());
    for (const auto& [key, value] : fromXml->entries())
        EXPECT_EQ(dump(fromBinary->objectForKey(key)), dump(value)) << key;
}

TEST_F(PlistTest, RootKindsAndFiles) {
    TempFolder dir;
    dir.write("assets/Doodads.plist",
              "<plist><array><dict><key>Height</key><integer>2</integer></dict></array></plist>");
    // This file has the same extension as the XML one but holds binary, so the reader has to tell
    // the formats apart by content.
    dir.write("assets/Store.plist", toBinary("<plist><dict><key>a</key><string>b</string></dict></plist>"));
    engine::FileUtils::getInstance()->addSearchPath(dir.path() + "assets");

    Array* doodads = Plist::arrayFromFile("Doodads.plist");
    ASSERT_TRUE(doodads);
    EXPECT_EQ(dump(doodads), R"([{Height="2"}])");
    ASSERT_TRUE(Plist::dictionaryFromFile(dir.path() + "assets/Store.plist"));
    EXPECT_EQ(dump(Plist::dictionaryFromFile("Store.plist")), R"({a="b"})");

    LogCapture log;
    EXPECT_EQ(Plist::dictionaryFromFile("Doodads.plist"), nullptr);
    EXPECT_TRUE(log.contains("Plist: ") && log.contains("not a dictionary"));
    EXPECT_EQ(Plist::arrayFromFile("Store.plist"), nullptr);
    EXPECT_TRUE(log.contains("not an array"));
    EXPECT_EQ(Plist::dictionaryFromFile("Missing.plist"), nullptr);
    // Only the file that wasn't found counts as a miss; the two with the wrong kind of root were
    // found and are reported in the log alone.
    EXPECT_EQ(engine::FileUtils::getInstance()->misses(), (std::vector<std::string>{"Missing.plist"}));
}

// A unit file is read once, by name and resolution, until the engine's purge;
// a missing file is no alert, and is seen once it appears after the purge.
TEST(PlistCache, ReadsOnceUntilThePurge) {
    servicetest::TempFolder dir;
    dir.write("assets/Unit.plist", "<plist><dict><key>a</key><string>first</string></dict></plist>");
    dir.write("assets/Unit-lowres.plist", "<plist><dict><key>a</key><string>small</string></dict></plist>");
    engine::testing::HarnessOptions options;
    options.assetRoots = {dir.path() + "assets"};
    engine::testing::Harness h(options);
    PlistCache* cache = PlistCache::sharedPlistCache();
    FileUtils* files = FileUtils::getInstance();
    EXPECT_EQ(cache->size(), 0u) << "each harness starts empty";

    Dictionary* first = cache->dictionaryForFile("Unit.plist");
    ASSERT_TRUE(first);
    EXPECT_EQ(dump(first), R"({a="first"})");
    dir.write("assets/Unit.plist", "<plist><dict><key>a</key><string>second</string></dict></plist>");
    // Takes away the pool's reference. The dictionary stays usable below because the cache holds
    // one of its own.
    engine::AutoreleasePool::current().drain();
    EXPECT_EQ(cache->dictionaryForFile("Unit.plist"), first) << "not read again";
    EXPECT_EQ(dump(first), R"({a="first"})");

    // The name is the same but the resolution differs, so the cache must not answer with the
    // normal entry; the lookup now finds the file with the -lowres suffix.
    files->setForceLowResolution(true);
    EXPECT_EQ(dump(cache->dictionaryForFile("Unit.plist")), R"({a="small"})");
    files->setForceLowResolution(false);

    EXPECT_EQ(cache->dictionaryForFile("Later.plist"), nullptr);
    EXPECT_TRUE(files->misses().empty());
    dir.write("assets/Later.plist", "<plist><dict/></plist>");
    EXPECT_EQ(cache->dictionaryForFile("Later.plist"), nullptr) << "the file lookup keeps its miss";

    // The purge clears the cache and the remembered file lookups alike, so the rewritten file and
    // the new one are both seen. The pointer in first must not be used after this.
    h.director().purgeCachedData();
    EXPECT_EQ(cache->size(), 0u);
    EXPECT_EQ(dump(cache->dictionaryForFile("Unit.plist")), R"({a="second"})");
    EXPECT_NE(cache->dictionaryForFile("Later.plist"), nullptr);
}

TEST_F(PlistTest, BrokenPlistsYieldNullWithALogLine) {
    std::string binary = toBinary(kXml);
    std::string deep;
    // Counting up to and including kMaxDepth opens one array more than the limit, so this text is
    // just too deep.
    for (int i = 0; i <= Plist::kMaxDepth; ++i) deep += "<array>";
    deep += "<string>x</string>";
    for (int i = 0; i <= Plist::kMaxDepth; ++i) deep += "</array>";

    // libplist's parsers recurse and expand shared objects; these must be
    // refused before they reach it.
    std::string veryDeepXml = "<plist>";
    for (int i = 0; i < 100000; ++i) veryDeepXml += "<array>";
    std::vector<std::vector<std::uint32_t>> chain(100000), doubling(40);
    // Each array holds only the next one, which makes 100000 levels out of a small file; the last
    // stays empty.
    for (std::uint32_t i = 0; i + 1 < chain.size(); ++i) chain[i] = {i + 1};
    // Each array holds the next one twice, so object i is reached 2^i times. Forty small objects
    // add up to 2^40 - 1 values when expanded.
    for (std::uint32_t i = 0; i + 1 < doubling.size(); ++i) doubling[i] = {i + 1, i + 1};

    // libplist aborts on a text holding a NUL, which only binary plists can carry.
    std::string withNul = toBinary("<plist><array><string>ab</string></array></plist>");
    // The literal is split because a and b are hex digits and would otherwise be read as part of
    // the escape. The byte before the text is its marker, so offset 2 is the letter b; the stored
    // length stays 2 and the NUL lies inside the text.
    ASSERT_NE(withNul.find("\x52"
                           "ab"),
              std::string::npos);
    withNul[withNul.find("\x52"
                         "ab") +
            2] = '\0';

    // The cases cover limits, references, syntax and root kinds. Their messages differ, so the
    // loop below asks only for null and the common prefix, and names the failing case.
    const std::pair<const char*, std::string> cases[] = {
        {"very deep xml", veryDeepXml},
        {"text with a NUL", withNul},
        {"very deep binary", binaryArrays(chain)},
        {"shared objects expanding to 2^40 values", binaryArrays(doubling)},
        {"array containing itself", binaryArrays({{0}})},
        {"reference past the objects", binaryArrays({{1}})},
        {"empty", ""},
        {"text", "not a plist at all"},
        {"truncated xml", std::string(kXml).substr(0, 300)},
        {"unclosed dict", "<plist><dict><key>a</key><string>b</string></plist>"},
        {"truncated binary", binary.substr(0, binary.size() / 2)},
        {"binary trailer only", binary.substr(0, 8) + std::string(32, '\0')},
        {"scalar root", "<plist><string>x</string></plist>"},
        {"too deep", "<plist>" + deep + "</plist>"},
    };
    // A legitimate shared object and a long array pass the same checks.
    Array* shared = Plist::arrayFromData(bytesOf(binaryArrays({{1, 1, 1}, {}})));
    ASSERT_TRUE(shared);
    EXPECT_EQ(dump(shared), "[[],[],[]]");
    std::vector<std::vector<std::uint32_t>> wide(1);
    // Twenty children are more than 14, so this also goes through the long form of the count. The
    // vector may move as it grows, which is why wide[0] is looked up anew each time.
    for (std::uint32_t i = 1; i <= 20; ++i) {
        wide[0].push_back(i);
        wide.emplace_back();
    }
    ASSERT_TRUE(Plist::arrayFromData(bytesOf(binaryArrays(wide))));
    EXPECT_EQ(Plist::arrayFromData(bytesOf(binaryArrays(wide)))->count(), 20u);

    for (const auto& [what, bytes] : cases) {
        LogCapture log;
        EXPECT_EQ(Plist::dictionaryFromData(bytesOf(bytes)), nullptr) << what;
        EXPECT_TRUE(log.contains("Plist: ")) << what;
    }
}

TEST_F(PlistTest, DictionaryKeysAreBounded) {
    // The limit is per dictionary: one at it passes inside another.
    const std::size_t limit = Plist::kMaxDictionaryKeys;
    // The outer dictionary has one key and the inner one exactly the limit; a count kept over the
    // whole file would come to limit + 1 and refuse it.
    Dictionary* outer =
        Plist::dictionaryFromData(bytesOf(xmlPlist("<dict><key>a</key>" + xmlDictionary(limit) + "</dict>")));
    ASSERT_TRUE(outer);
    Dictionary* atLimit = outer->dictionaryForKey("a");
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->count(), limit);
    EXPECT_EQ(atLimit->entries().back().first, "k" + std::to_string(limit - 1)) << "file order kept";

    std::vector<std::pair<std::string, std::string>> entries;
    // The loop makes limit + 1 entries for the refused file; taking one off afterwards leaves
    // exactly the limit, which must pass.
    for (std::size_t i = 0; i <= limit; ++i) entries.emplace_back("k" + std::to_string(i), "v");
    const std::string binaryOver = binaryDictionary(entries);
    entries.pop_back();
    ASSERT_TRUE(Plist::dictionaryFromData(bytesOf(binaryDictionary(entries))));

    const std::string xmlOver = xmlPlist(xmlDictionary(limit + 1));
    for (const std::string* over : {&xmlOver, &binaryOver}) {
        LogCapture log;
        // objectFromData doesn't ask for a certain kind of root, so null here comes from the key
        // limit and not from a type mismatch.
        EXPECT_EQ(Plist::objectFromData(bytesOf(*over)), nullptr);
        EXPECT_TRUE(log.contains("a dictionary holds too many keys"));
    }
    // A caller may ask for a lower bound.
    std::string why;
    // The bound is inclusive: ten keys pass with a bound of 10, eleven don't, and the reason is
    // written to the string.
    EXPECT_TRUE(Plist::isWithinLimits(bytesOf(xmlPlist(xmlDictionary(10))), &why, 10));
    EXPECT_FALSE(Plist::isWithinLimits(bytesOf(xmlPlist(xmlDictionary(11))), &why, 10));
    EXPECT_EQ(why, "a dictionary holds too many keys");
    EXPECT_FALSE(Plist::isWithinLimits(bytesOf(binaryDictionary({{"a", "1"}, {"b", "2"}})), &why, 1));
}

TEST_F(PlistTest, ARepeatedKeyKeepsItsFirstPlaceAndItsLastValue) {
    Dictionary* d = Plist::dictionaryFromData(bytesOf(binaryDictionary({{"a", "1"}, {"b", "2"}, {"a", "3"}})));
    ASSERT_TRUE(d);
    // The third entry replaces the value 1 by 3 but adds no new place, so a still comes before b.
    EXPECT_EQ(dump(d), R"({a="3",b="2"})");
}

}  // namespace
