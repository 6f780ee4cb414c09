// vosk-devserver as a person runs it, against what a careless database or a
// hostile client on the same machine can do. Every case ends with the server
// still answering a normal client, and with bounded work and memory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GameClient.h"
#include "ServerProcess.h"
#include "WireClient.h"
#include "devserver/ops/AccountStore.h"
#include "net/realtime/UdpProtocol.h"

namespace devservertest {
namespace {

using Clock = std::chrono::steady_clock;

// Owns a new folder for one test case and removes it with its contents at the end of the scope, so
// databases of different cases do not meet.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vosk-devserver-test-XXXXXX";
        if (::mkdtemp(pattern)) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        // One case takes the write permission off the folder, and without it the files inside
        // could not be removed. The permission therefore comes back first. The error_code forms
        // keep a failure from throwing out of the destructor.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

bool execSql(const std::string& db, const std::string& sql) {
    sqlite3* handle = nullptr;
    // The SQL runs only if the open succeeded. The handle is closed in either case, since SQLite
    // usually hands one out even when opening fails, and closing a null handle does nothing.
    bool ok = sqlite3_open(db.c_str(), &handle) == SQLITE_OK &&
              sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(handle);
    return ok;
}

// Writes accounts through the server's own store, so their rows have the form the server expects.
// They share the password "secret", and the first refusal ends the loop.
bool registerAccounts(const std::string& db, std::initializer_list<const char*> emails) {
    devserver::AccountStore store;
    if (!store.open(db)) return false;
    for (const char* email : emails)
        if (store.registerWithEmail(email, "secret", "") != devserver::AccountStore::kOk) return false;
    return true;
}

// Measured on the steady clock, so a change of the system time cannot stretch or cut a deadline.
long elapsedMs(Clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

TEST(DevServerProgramTest, AnUnusableDatabaseIsRefusedAtStartByName) {
    struct Case {
        // A plain function pointer is enough because the lambdas below capture nothing. They get
        // their folder as an argument.
        const char* what;
        // Prepares the folder; the database is its file "accounts.db".
        void (*prepare)(const TempFolder&);
    };
    const Case cases[] = {
        {"another schema", [](const TempFolder& d) { execSql(d.file("accounts.db"), "CREATE TABLE accounts (x);"); }},
        {"not a database", [](const TempFolder& d) { std::ofstream(d.file("accounts.db")) << std::string(4096, 'x'); }},
        {"a read-only file",
         [](const TempFolder& d) {
             // The account is registered before the permission goes, so the file is a valid
             // database and only the missing write access can be the reason for the refusal.
             registerAccounts(d.file("accounts.db"), {"a@b.c"});
             ::chmod(d.file("accounts.db").c_str(), 0444);
         }},
        {"a read-only folder",
         [](const TempFolder& d) {
             // The file itself stays writable here. SQLite also needs to create its journal beside
             // the database, which a read-only folder prevents.
             registerAccounts(d.file("accounts.db"), {"a@b.c"});
             ::chmod(d.path().c_str(), 0555);
         }},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        c.prepare(folder);
        const std::string db = folder.file("accounts.db");
        ServerProcess server({"--port", "0", "--db", db}, true);
        // The server has to end by itself with status 1 within ten seconds. The log must then
        // contain the database path, so that the person starting it knows which file to look at.
        EXPECT_EQ(server.waitExit(10000), 1) << c.what;
        EXPECT_NE(server.log().find(db), std::string::npos) << c.what << ": " << server.log();
    }
}

TEST(DevServerProgramTest, AddAccountRegistersOnceAndKeepsAnExistingAccount) {
    TempFolder folder;
    const std::string db = folder.file("accounts.db");
    const std::string account = folder.file("account");
    // The account file holds the address on its first line and the password on its second.
    std::ofstream(account) << "commander@example.com\npass-4711\n";
    // The second run meets the account made by the first. It must also end with 0, print no
    // warning and keep the password out of its log.
    for (int run = 0; run < 2; ++run) {
        ServerProcess add({"--db", db, "--add-account-file", account});
        EXPECT_EQ(add.waitExit(20000), 0) << add.log();
        EXPECT_EQ(add.log().find("pass-4711"), std::string::npos);
        EXPECT_EQ(add.log().find("warning"), std::string::npos) << add.log();
    }
    devserver::AccountStore store;
    ASSERT_TRUE(store.open(db));
    devserver::AccountStore::Session session;
    // Logging in with the original password shows that the second run left the account usable.
    EXPECT_EQ(store.loginWithEmail("commander@example.com", "pass-4711", session), devserver::AccountStore::kOk);

    // The command-line form still works, and says why it is unwise.
    ServerProcess inline_({"--db", db, "--add-account", "second@example.com", "pass-4712"});
    EXPECT_EQ(inline_.waitExit(20000), 0) << inline_.log();
    EXPECT_NE(inline_.log().find("warning: --add-account puts the password on the command line"), std::string::npos)
        << inline_.log();
    EXPECT_EQ(inline_.log().find("pass-4712"), std::string::npos);
    // The store was opened before this account was added by another process, so the login also
    // shows that it reads the current database.
    EXPECT_EQ(store.loginWithEmail("second@example.com", "pass-4712", session), devserver::AccountStore::kOk);

    std::ofstream(folder.file("no-password")) << "commander@example.com\n";
    std::ofstream(folder.file("empty")) << "";
    // These are mistakes in the arguments or the account file, which end with status 2 and a
    // message naming the option. A complete request whose address is refused ends with 1 instead,
    // as the last case shows.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--db", db, "--add-account", "commander@example.com"},
             {"--db", db, "--add-account", "", "pass"},
             {"--db", db, "--add-account-file"},
             {"--db", db, "--add-account-file", folder.file("missing")},
             {"--db", db, "--add-account-file", folder.file("no-password")},
             {"--db", db, "--add-account-file", folder.file("empty")},
         }) {
        ServerProcess bad(args);
        EXPECT_EQ(bad.waitExit(10000), 2) << bad.log();
        EXPECT_NE(bad.log().find("--add-account"), std::string::npos) << bad.log();
    }
    std::ofstream(folder.file("invalid")) << "not-an-address\npass-4711\n";
    ServerProcess invalid({"--db", db, "--add-account-file", folder.file("invalid")});
    EXPECT_EQ(invalid.waitExit(20000), 1) << invalid.log();
}

TEST(DevServerProgramTest, ARowWithAnIterationCountTheServerNeverWritesIsRefusedWithoutHashing) {
    TempFolder folder;
    const std::string db = folder.file("accounts.db");
    // The order matters: the slow account is registered first and becomes account 1, the number
    // the log line is searched for below.
    ASSERT_TRUE(registerAccounts(db, {"slow@b.c", "fine@b.c"}));
    // As good as a stall: hashing this would take a quarter of an hour.
    ASSERT_TRUE(execSql(db, "UPDATE accounts SET iterations = 2147483647 WHERE email = 'slow@b.c';"));

    // Each signal gets a new server on the same damaged database, since the first one has been
    // stopped by then.
    for (int signal : {SIGTERM, SIGINT}) {
        ServerProcess server({"--port", "0", "--db", db});
        ASSERT_TRUE(server.waitListening());
        GameClient client(server.port());
        EXPECT_EQ(client.login("slow@b.c", "secret"), -1);
        // The intact account must still get in after the refusal, so one corrupt row does not
        // spoil the rest of the table.
        EXPECT_EQ(client.login("fine@b.c", "secret"), 1);
        const std::string log = server.log();
        EXPECT_NE(log.find("account database " + db + ": account 1 is corrupt"), std::string::npos) << log;

        // A stop asked for while a login is on its way is prompt: well
        // within the deadline, where the hashing would take minutes.
        ASSERT_TRUE(client.sendLogin("slow@b.c", "secret"));
        // sendLogin does not wait for an answer, so the signal can arrive while that login is
        // still being handled. Status 0 means an orderly stop and not a kill at the deadline.
        EXPECT_EQ(server.stop(signal, 30000), 0) << signal;
    }
}

TEST(DevServerProgramTest, AFragmentFloodIsBoundedInMemoryAndLocksNobodyOut) {
    ServerProcess server({"--port", "0"});
    ASSERT_TRUE(server.waitListening());
    {
        GameClient first(server.port());
        ASSERT_EQ(first.registerAccount("real@b.c", "secret"), 1);
        ASSERT_EQ(first.login("real@b.c", "secret"), 1);
    }
    // The peak only rises, so memory used and freed during the flood still counts. Taking it after
    // a registration and a login leaves their normal cost out of the growth.
    const long before = server.peakResidentKb();
    // A peak that could not be read would make the difference below meaningless.
    ASSERT_GT(before, 0);

    // 64 sessions, each holding 400 fragments of a message whose first
    // fragment never comes: 30 MB if nothing bounds it.
    constexpr int kSessions = 64, kFragments = 400, kBatch = 40;
    // The flood claims the largest count and length the protocol allows, so its fragments have
    // headers within the limits while the message stays incomplete.
    constexpr int kCount = RT::UdpProtocol::kMaxFragmentCount;
    constexpr int kTotal = RT::UdpProtocol::kMaxFragmentedLength;
    const Bytes payload(RT::UdpProtocol::kFragmentSize, 0x5A);
    const auto start = Clock::now();
    std::vector<std::unique_ptr<WireClient>> flood;
    for (int s = 0; s < kSessions; ++s) {
        // A separate client with its own challenge for each session makes these 64 sessions and
        // not one that reconnects.
        flood.push_back(std::make_unique<WireClient>(server.port(), 1000 + s));
        WireClient& wire = *flood.back();
        ASSERT_TRUE(wire.handshake(30000)) << "session " << s;
        for (int n = 1; n <= kFragments; ++n) {
            // Fragment n travels as command 1 + n of a message that starts at command 1. With n
            // starting at 1, command 1 is the one that stays away, and the server cannot complete
            // the message.
            wire.sendFragment(1 + n, 1, kCount, n, kTotal, payload);
            // Every 40 fragments the client reads its replies, which also gives the server time to
            // keep up. A true result means the server ended this session, so sending more would be
            // pointless.
            if (n % kBatch == 0 && wire.drainReplies(20)) break;
        }
        ASSERT_LT(elapsedMs(start), 60000) << "bounded time";
    }
    int ended = 0;
    // A session may have been ended while later ones were flooding, so each is asked again at the
    // end, without waiting.
    for (auto& wire : flood) ended += wire->drainReplies(0) ? 1 : 0;

    const long grown = server.peakResidentKb() - before;
    // The limit is 16 MB, about half of the 30 MB that unbounded holding would take.
    EXPECT_LT(grown, 16 * 1024) << "kB grown";
    EXPECT_GT(ended, 0) << "sessions holding the most for longest are ended";

    GameClient client(server.port());
    EXPECT_EQ(client.login("real@b.c", "secret"), 1);
    EXPECT_NE(server.log().find("bytes of incomplete messages"), std::string::npos);
}

TEST(DevServerProgramTest, AConnectFloodFromManyPortsLocksNobodyOut) {
    ServerProcess server({"--port", "0"});
    ASSERT_TRUE(server.waitListening());
    {
        GameClient first(server.port());
        ASSERT_EQ(first.registerAccount("real@b.c", "secret"), 1);
    }
    const long before = server.peakResidentKb();

    // Connects that never complete the handshake, more than the table holds.
    std::vector<std::unique_ptr<WireClient>> flood;
    // Each client sends a single connect and never answers the server's reply, so its session
    // stays half open.
    for (int s = 0; s < 300; ++s) {
        flood.push_back(std::make_unique<WireClient>(server.port(), 5000 + s));
        ASSERT_TRUE(flood.back()->ok());
        flood.back()->sendConnect();
        // A pause of 10 ms after every 50 connects lets the server empty its socket buffer.
        // Otherwise the system could drop the connects before the table ever filled.
        if (s % 50 == 49) ::usleep(10000);
    }
    ::usleep(50000);

    GameClient client(server.port());
    EXPECT_EQ(client.login("real@b.c", "secret"), 1);
    // A 1042 among the statuses would mean the client had been turned away, even if a later
    // attempt got in.
    EXPECT_EQ(std::count(client.statuses.begin(), client.statuses.end(), 1042), 0) << "not refused";
    EXPECT_LT(server.peakResidentKb() - before, 16 * 1024) << "kB grown";
    // This line in the log proves that the table really was full and sessions were replaced.
    // Without it the login could succeed simply because there was room.
    EXPECT_NE(server.log().find("no handshake, replaced"), std::string::npos);
}

TEST(DevServerProgramTest, DroppedDatagramsAreSummedUpAtMostOnceASecond) {
    ServerProcess server({"--port", "0"});
    ASSERT_TRUE(server.waitListening());
    WireClient garbage(server.port(), 77);
    const Bytes tooShort{1, 2, 3};
    // Twelve bytes are long enough to get past the length check, so this datagram is dropped for
    // the other reason, having no session.
    const Bytes ofNoSession{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9};
    const auto start = Clock::now();
    for (int i = 0; i < 20000; ++i) {
        // Taking turns gives 10,000 drops of each kind, so a summary has to count both.
        garbage.send(i % 2 ? tooShort : ofNoSession);
        if (i % 200 == 199) ::usleep(2000);
    }
    // The summary of the last drops comes once its second has passed; the
    // lines are bounded by the seconds the server took to see them all.
    const auto summed = [&] {
        // The flood counts as fully seen when the last line names both kinds of drop. The wait
        // around it is limited to a minute, and the checks after it report what is missing.
        const auto lines = server.logLines();
        return !lines.empty() && lines.back().find(" datagrams of no session") != std::string::npos &&
               lines.back().find(" datagrams shorter than their header") != std::string::npos;
    };
    while (!summed() && elapsedMs(start) < 60000) ::usleep(10000);

    const auto lines = server.logLines();
    // The division cuts off a started second, and adding 2 covers that and the edges. After 2500
    // ms, for example, this is 4 seconds, which allows at most 9 lines for 20,000 datagrams.
    const long seconds = elapsedMs(start) / 1000 + 2;
    EXPECT_LE(static_cast<long>(lines.size()), 2 * seconds + 1) << server.log().substr(0, 2000);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("dropped since the last line: "), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find(" datagrams of no session"), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find(" datagrams shorter than their header"), std::string::npos) << lines.back();

    GameClient client(server.port());
    EXPECT_EQ(client.registerAccount("real@b.c", "secret"), 1) << "still serving";
}

TEST(DevServerProgramTest, ClientTextCannotForgeALogLine) {
    ServerProcess server({"--port", "0", "--log"});
    ASSERT_TRUE(server.waitListening());
    GameClient client(server.port());
    // The address carries a line break, a carriage return, an escape sequence and a C1 control in
    // UTF-8. No such account exists, so the login fails, and its text reaches the log.
    EXPECT_EQ(client.login("evil@b.c\nE/devserver: forged\r\x1b[2J\xc2\x9b", "secret"), -1);
    // Searching backwards from position 0 can match only at the start of the line, so this asks
    // whether a line begins with the forged text. Inside a line the same words are allowed.
    for (const std::string& line : server.logLines()) EXPECT_NE(line.rfind("E/devserver: forged", 0), 0u) << line;
    const std::string log = server.log();
    // The raw string keeps its backslashes, so the log must contain the escapes spelled out as
    // visible characters.
    EXPECT_NE(log.find(R"(evil@b.c\nE/devserver: forged\r\x1b[2J\u009b)"), std::string::npos) << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace devservertest
