/*
 * Exercises the account store both directly and through the operation dispatcher: registration,
 * login, session checks, password and name changes, Facebook links and what reaches the disk. The
 * fixture gives a test its own in-memory store, while the file test manages its own path and
 * stores. A typical test registers an account, logs in to get a user id and session key, and
 * passes that pair to the calls under test. Answers are integer codes, 1 for success and negative
 * for refusals, and the same negative code can mean different things in different calls. The
 * dispatcher tests build parameter tables by numeric key and read the code and table of the reply.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "ServerLibTestSupport.h"
#include "devserver/ops/AccountOperations.h"
#include "devserver/ops/AccountStore.h"
#include "devserver/ops/GameOperations.h"

namespace {

using devserver::AccountStore;
using devserver::GameOperations;
using devserver::OperationReply;

class AccountStoreTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on with a
    // store that did not open.
    void SetUp() override { ASSERT_TRUE(store.open(AccountStore::kInMemory)); }

    // The check is not fatal and the session comes back after a refusal too, so callers that
    // expect a negative code ignore the result.
    AccountStore::Session login(const std::string& email, const std::string& password, int expected = 1) {
        AccountStore::Session s;
        EXPECT_EQ(store.loginWithEmail(email, password, s), expected);
        return s;
    }

    AccountStore store;
};

TEST_F(AccountStoreTest, RegistrationAnswersTheCodesTheScreensKnow) {
    struct Case {
        std::string email;
        std::string password;
        std::string name;
        int expected;
    };
    const Case cases[] = {
        {"first@example.com", "secret", "", 1},
        {"FIRST@example.com", "other", "", -2},  // e-mails compare without case
        {"no-at-sign", "secret", "", -3},
        {"two@@example.com", "secret", "", -3},
        {"with space@example.com", "secret", "", -3},
        {"", "secret", "", -3},
        {"second@example.com", "", "", -8},
        {"third@example.com", std::string(129, 'x'), "", -8},
        {"named@example.com", "secret", "Commander1", 1},
        {"named2@example.com", "secret", "commander1", -3},  // names compare without case
        {"named3@example.com", "secret", "bad name!", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(store.registerWithEmail(c.email, c.password, c.name), c.expected) << c.email;
}

TEST_F(AccountStoreTest, LoginMakesANewSessionEachTime) {
    ASSERT_EQ(store.registerWithEmail("a@b.c", "secret", ""), 1);
    const auto first = login("A@B.C", "secret");
    EXPECT_EQ(first.sessionKey.size(), 48u);
    EXPECT_FALSE(first.userId.empty());
    EXPECT_TRUE(store.checkSession(first.userId, first.sessionKey));

    // An account has one valid key at a time, so logging in again ends the session of the first
    // key.
    const auto second = login("a@b.c", "secret");
    EXPECT_NE(second.sessionKey, first.sessionKey);
    EXPECT_FALSE(store.checkSession(first.userId, first.sessionKey));  // replaced
    EXPECT_TRUE(store.checkSession(second.userId, second.sessionKey));

    // A wrong password, an unknown address and an empty password give the same -1, so the code
    // does not tell which part was wrong.
    login("a@b.c", "wrong", -1);
    login("nobody@b.c", "secret", -1);
    login("a@b.c", "", -1);
}

TEST_F(AccountStoreTest, SessionCheckRefusesAnythingButTheCurrentPair) {
    ASSERT_EQ(store.registerWithEmail("a@b.c", "secret", ""), 1);
    ASSERT_EQ(store.registerWithEmail("d@e.f", "secret", ""), 1);
    const auto s = login("a@b.c", "secret");
    const auto other = login("d@e.f", "secret");
    EXPECT_FALSE(store.checkSession(s.userId, ""));
    EXPECT_FALSE(store.checkSession("", s.sessionKey));
    // Both halves are genuine but belong to different accounts, so it is not enough that the key
    // exists somewhere.
    EXPECT_FALSE(store.checkSession(other.userId, s.sessionKey));
    // Read as numbers, the id with a trailing space would get past a lenient parser, and twenty
    // nines exceed the largest 64-bit value (about 1.8e19), so an unchecked overflow would show
    // here too.
    for (const std::string& id :
         {std::string("abc"), std::string("-1"), s.userId + " ", std::string("0"), std::string(20, '9')})
        EXPECT_FALSE(store.checkSession(id, s.sessionKey)) << id;
    EXPECT_FALSE(store.checkSession(s.userId, s.sessionKey.substr(1)));
}

TEST_F(AccountStoreTest, PasswordChangeAndRetrieval) {
    ASSERT_EQ(store.registerWithEmail("a@b.c", "old", ""), 1);
    const auto s = login("a@b.c", "old");
    EXPECT_EQ(store.changePassword(s.userId, "wrong", "new"), -1);
    EXPECT_EQ(store.changePassword(s.userId, "old", ""), -8);
    EXPECT_EQ(store.changePassword("12345", "old", "new"), -1);
    // The three refusals above left the old password in force, or this change would fail.
    EXPECT_EQ(store.changePassword(s.userId, "old", "new"), 1);
    login("a@b.c", "old", -1);
    login("a@b.c", "new");

    EXPECT_EQ(store.retrievePassword("A@b.c"), 1);
    EXPECT_EQ(store.retrievePassword("x@b.c"), -1);
}

TEST_F(AccountStoreTest, CommanderNameIsUniqueAndChecked) {
    ASSERT_EQ(store.registerWithEmail("a@b.c", "pw", ""), 1);
    ASSERT_EQ(store.registerWithEmail("d@e.f", "pw", ""), 1);
    const auto a = login("a@b.c", "pw");
    const auto d = login("d@e.f", "pw");
    EXPECT_EQ(store.setCommanderName(a.userId, "Ruler"), 1);
    EXPECT_EQ(store.commanderName(a.userId), "Ruler");
    EXPECT_EQ(store.setCommanderName(d.userId, "RULER"), -3);
    EXPECT_EQ(store.setCommanderName(d.userId, ""), -1);
    EXPECT_EQ(store.setCommanderName(d.userId, "has space"), -1);
    // Twenty-one letters break no other naming rule, so it is the length that is refused.
    EXPECT_EQ(store.setCommanderName(d.userId, std::string(21, 'a')), -1);
    // The uniqueness check has to leave out the asking account, or repeating one's own name would
    // answer -3.
    EXPECT_EQ(store.setCommanderName(a.userId, "Ruler"), 1);  // its own name again
    EXPECT_EQ(store.commanderName(d.userId), "");
}

TEST_F(AccountStoreTest, FacebookAccounts) {
    // The codes depend on the call: an empty token is -6 when registering or linking but -4 when
    // logging in, and -5 means a taken token when registering but an unknown one when logging in.
    EXPECT_EQ(store.registerWithFacebook(""), -6);
    EXPECT_EQ(store.registerWithFacebook("token-1"), 1);
    EXPECT_EQ(store.registerWithFacebook("token-1"), -5);
    AccountStore::Session s;
    EXPECT_EQ(store.loginWithFacebook("", s), -4);
    EXPECT_EQ(store.loginWithFacebook("token-2", s), -5);
    EXPECT_EQ(store.loginWithFacebook("token-1", s), 1);
    EXPECT_TRUE(store.checkSession(s.userId, s.sessionKey));

    ASSERT_EQ(store.registerWithEmail("a@b.c", "pw", ""), 1);
    const auto mail = login("a@b.c", "pw");
    // The link answers what the options screen tells apart: -2 the token has
    // another account, -3 this account is linked already.
    EXPECT_EQ(store.linkFacebook(mail.userId, "token-1"), -2);
    EXPECT_EQ(store.linkFacebook(mail.userId, ""), -6);
    // The refusals before this stored no link, so the account can still take its first token.
    // "token-4" is unused, so the -3 that follows comes from the account and not from the token.
    EXPECT_EQ(store.linkFacebook(mail.userId, "token-3"), 1);
    EXPECT_EQ(store.linkFacebook(mail.userId, "token-4"), -3);
    EXPECT_EQ(store.loginWithFacebook("token-3", s), 1);
    EXPECT_EQ(s.userId, mail.userId);
}

// Registration tells Facebook from e-mail by the token's key, so an empty
// token answers what the Facebook screen knows (-6), not an e-mail error.
TEST_F(AccountStoreTest, RegistrationOperationTellsFacebookFromEmail) {
    GameOperations ops(store);
    devserver::AccountOperations::install(ops, store);
    // Key 99 is present even when its value is empty, and that presence picks the Facebook path.
    // The e-mail table further down lacks it, so its empty address answers -3.
    auto facebook = [](const std::string& token) {
        RT::Hashtable t;
        devserver::putString(t, 101, "");
        devserver::putString(t, 99, token);
        devserver::putInt(t, 90, 1);
        return t;
    };
    OperationReply reply;
    ASSERT_TRUE(ops.handle(1, 1, facebook(""), reply));
    EXPECT_EQ(reply.returnCode, -6);
    ASSERT_TRUE(ops.handle(1, 1, facebook("tok"), reply));
    EXPECT_EQ(reply.returnCode, 1);
    ASSERT_TRUE(ops.handle(1, 1, facebook("tok"), reply));
    EXPECT_EQ(reply.returnCode, -5);

    RT::Hashtable email;
    devserver::putString(email, 100, "");
    devserver::putString(email, 103, "pw");
    devserver::putString(email, 101, "");
    ASSERT_TRUE(ops.handle(1, 1, email, reply));
    EXPECT_EQ(reply.returnCode, -3);
}

TEST(AccountStoreFileTest, AccountsLastInTheFileWithoutPlainSecrets) {
    // The process id keeps simultaneous runs apart. A leftover file of the same name is removed
    // first, since an account already in it would make the registration fail.
    const std::string path = ::testing::TempDir() + "vosk-accounts-test-" + std::to_string(::getpid()) + ".db";
    std::remove(path.c_str());
    AccountStore::Session s;
    {
        // The inner scope destroys this store before the file is read and opened again, so the
        // later checks rest on what reached the disk.
        AccountStore store;
        ASSERT_TRUE(store.open(path));
        ASSERT_EQ(store.registerWithEmail("a@b.c", "plain-password", ""), 1);
        ASSERT_EQ(store.registerWithFacebook("plain-token"), 1);
        ASSERT_EQ(store.loginWithEmail("a@b.c", "plain-password", s), 1);
    }
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Finding the address shows that the search looks at real content; on a missing or empty file
    // the checks for absent secrets would pass without proving anything.
    EXPECT_NE(bytes.find("a@b.c"), std::string::npos);
    for (const std::string& secret : {std::string("plain-password"), std::string("plain-token"), s.sessionKey})
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;

    AccountStore again;
    ASSERT_TRUE(again.open(path));
    EXPECT_TRUE(again.checkSession(s.userId, s.sessionKey));
    std::remove(path.c_str());

    // A failed open reports its reason through the optional second argument, and the store then
    // answers calls with -1.
    AccountStore broken;
    std::string error;
    EXPECT_FALSE(broken.open("/nonexistent-folder/accounts.db", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(broken.registerWithEmail("a@b.c", "pw", ""), -1);
}

// The dispatcher: which operations need a session, the echoed id, the
// default answer and dropped requests.
TEST_F(AccountStoreTest, OperationsCheckTheSessionExceptForTheAccountCodes) {
    GameOperations ops(store);
    // Hands back the user id that the dispatcher put in the request, so the test can see that a
    // handler learns who is asking.
    ops.add({50}, [](const GameOperations::Request& r, OperationReply& reply) {
        devserver::putString(reply.parameters, 103, r.userId);
    });
    ops.drop(59);
    ASSERT_EQ(store.registerWithEmail("a@b.c", "pw", ""), 1);
    const auto s = login("a@b.c", "pw");

    auto request = [](int id, const std::string& user, const std::string& key) {
        RT::Hashtable t;
        devserver::putInt(t, 90, id);
        devserver::putString(t, 101, user);
        devserver::putString(t, 100, key);
        return t;
    };
    OperationReply reply;
    for (int code : {1, 5, 8, 10, 15}) {
        ASSERT_TRUE(ops.handle(1, static_cast<RT::nByte>(code), request(7, "", ""), reply));
        EXPECT_NE(reply.returnCode, -100) << code;
        EXPECT_EQ(devserver::intParameter(reply.parameters, 90), 7);
    }
    // The user id is genuine and the key is wrong. Code 50 has a handler and 14 has none added
    // here, yet both answer -100, so the session check comes before the choice of handler.
    for (int code : {0, 11, 14, 50, 60, 94, 200}) {
        ASSERT_TRUE(ops.handle(1, static_cast<RT::nByte>(code), request(8, s.userId, "wrong"), reply));
        EXPECT_EQ(reply.returnCode, -100) << code;
        EXPECT_EQ(devserver::intParameter(reply.parameters, 90), 8);
    }
    ASSERT_TRUE(ops.handle(1, 14, request(9, s.userId, s.sessionKey), reply));
    EXPECT_EQ(reply.returnCode, 1);
    EXPECT_EQ(reply.parameters.size(), 1u);  // only the echoed id
    ASSERT_TRUE(ops.handle(1, 50, request(10, s.userId, s.sessionKey), reply));
    EXPECT_EQ(devserver::stringParameter(reply.parameters, 103), s.userId);
    // False means that there is no answer to send, even though the session is valid.
    EXPECT_FALSE(ops.handle(1, 59, request(11, s.userId, s.sessionKey), reply));
}

}  // namespace
