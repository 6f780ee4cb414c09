/*
 * Checks the log text that OperationLog builds for requests and answers: secret values must be
 * absent, plain ones must stay readable, and a long text must be cut without breaking its UTF-8.
 * The tests fill parameter tables, hand them with an operation code to describeRequest or
 * describeResponse, and search the returned string. No connection or ServerLib instance takes
 * part.
 */
#include <gtest/gtest.h>

#include "ServerLibTestSupport.h"
#include "net/game/OperationLog.h"

namespace servertest {
namespace {

// The cast to nByte matters: an entry under an int key counts as a different kind of key and is
// hidden whatever its number.
RT::Hashtable table(std::initializer_list<std::pair<int, std::string>> entries) {
    RT::Hashtable t;
    for (const auto& [k, v] : entries) t.put(key(static_cast<RT::nByte>(k)), stringValue(v));
    return t;
}

// Which values of which operations are hidden, and which stay readable.
TEST(OperationLogTest, SecretsAreMaskedByOperation) {
    struct Case {
        int code;
        RT::Hashtable params;
        std::vector<std::string> hidden;
        std::vector<std::string> shown;
    };
    // The same key can be secret in one operation and plain in another: 101 is hidden under code 5
    // but readable under 15, and 103 is hidden under 1 but readable under 52.
    const Case cases[] = {
        {1, table({{100, "Name"}, {103, "pw1"}, {101, "e@x"}}), {"pw1"}, {"Name", "e@x"}},
        {1, table({{101, ""}, {99, "tok1"}}), {"tok1"}, {}},
        {5, table({{100, "e@x"}, {101, "pw2"}, {104, "push"}}), {"pw2"}, {"e@x", "push"}},
        {5, table({{99, "tok2"}, {100, ""}, {104, "push"}}), {"tok2"}, {"push"}},
        {10, table({{102, "e@x"}}), {}, {"e@x"}},
        {15, table({{101, "42"}, {102, "old"}, {103, "new"}}), {"old", "new"}, {"42"}},
        {14, table({{101, "42"}, {100, "sess"}}), {"sess"}, {"42"}},
        {46, table({{103, "tok3"}, {101, "42"}, {100, "sess"}}), {"tok3", "sess"}, {"42"}},
        {86, table({{102, "tok4"}, {101, "42"}, {100, "sess"}}), {"tok4", "sess"}, {"42"}},
        {8, table({{100, "unknown"}}), {"unknown"}, {}},
        {52, table({{103, "chat text"}, {100, "sess"}}), {"sess"}, {"chat text"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string text = OperationLog::describeRequest(c.code, c.params);
        // With a start position of 0, rfind can match only at the very beginning, so this tests
        // the prefix.
        EXPECT_EQ(text.rfind("operation " + std::to_string(c.code) + " request {", 0), 0u) << text;
        for (const auto& h : c.hidden) EXPECT_EQ(text.find(h), std::string::npos) << text;
        for (const auto& s : c.shown) EXPECT_NE(text.find(s), std::string::npos) << text;
    }

    const std::string answer = OperationLog::describeResponse(5, 1, table({{102, "new-session"}, {103, "42"}}));
    EXPECT_EQ(answer.find("new-session"), std::string::npos);
    EXPECT_NE(answer.find("42"), std::string::npos);
    // The key number stays visible beside the mask, so the log still shows that the answer had a
    // value under 102.
    EXPECT_NE(answer.find("102=***"), std::string::npos);
}

TEST(OperationLogTest, NonByteKeysAreHiddenAndLongTextsCut) {
    RT::Hashtable odd;
    odd.put(RT::KeyObject<int>(100), stringValue("int-keyed"));
    EXPECT_EQ(OperationLog::describeRequest(50, odd).find("int-keyed"), std::string::npos);

    // A long text cut within a multi-byte character keeps valid UTF-8.
    std::string longText;
    // Each round adds one two-byte character, 800 bytes in all, which is long enough to be cut.
    for (int i = 0; i < 400; ++i) longText += "\xC3\xA9";
    const std::string text = OperationLog::describeRequest(52, table({{103, longText}}));
    EXPECT_LE(text.size(), OperationLog::kMaxLength + 40);  // the cut table and the prefix
    EXPECT_EQ(text.substr(text.size() - 3), "...");
    const std::string body = text.substr(0, text.size() - 3);
    // 0xC3 is the first byte of the two-byte character; as the last byte it would mean that the
    // cut had split a pair.
    EXPECT_NE(static_cast<unsigned char>(body.back()), 0xC3);
}

}  // namespace
}  // namespace servertest
