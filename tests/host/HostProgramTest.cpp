// vosk-host's command line, checked before the first frame, and its clean-up
// when it is stopped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/vosk-host-test-XXXXXX";
        if (::mkdtemp(pattern)) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The host (or another program) with these arguments, its temporary folder in
// tmp and its output in files there, named after `name`.
class HostRun {
public:
    HostRun(const std::vector<std::string>& args, const TempFolder& tmp, const char* program = VOSK_HOST_PATH,
            const std::string& name = "")
        : out_(tmp.file(name + "out")), err_(tmp.file(name + "err")) {
        pid_ = ::fork();
        if (pid_ != 0) return;
        std::freopen(out_.c_str(), "w", stdout);
        std::freopen(err_.c_str(), "w", stderr);
        ::setenv("TMPDIR", tmp.path().c_str(), 1);
        // Headless whatever display the tests run under.
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        // The JVM's threads are no leak of the host's.
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        std::vector<char*> argv{const_cast<char*>(program)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program, argv.data());
        ::_exit(127);
    }
    ~HostRun() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // The raw wait status, or -1 when still running at the deadline.
    int wait(int timeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
            ::usleep(5000);
        }
        return -1;
    }
    bool waitForOutput(const std::string& piece, int timeoutMs) const {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < deadline) {
            if (out().find(piece) != std::string::npos) return true;
            ::usleep(10000);
        }
        return false;
    }
    void signal(int s) const { ::kill(pid_, s); }
    std::string out() const { return readFile(out_); }
    std::string err() const { return readFile(err_); }

private:
    pid_t pid_ = -1;
    std::string out_, err_;
};

// The development server with the sample world on a free loopback port, its
// accounts in tmp, after one account is added with `addAccount`'s arguments.
class SampleServer {
public:
    explicit SampleServer(const TempFolder& tmp) : tmp_(tmp) {}

    bool start(std::vector<std::string> addAccount) {
        const std::string db = tmp_.file("accounts.db");
        addAccount.insert(addAccount.begin(), {"--db", db});
        HostRun add(addAccount, tmp_, VOSK_DEVSERVER_PATH, "add-");
        const int added = add.wait(60000);
        if (added == -1 || !WIFEXITED(added) || WEXITSTATUS(added) != 0) {
            error_ = "adding the account: " + add.err();
            return false;
        }
        run_ = std::make_unique<HostRun>(std::vector<std::string>{"--port", "0", "--world", VOSK_WORLD_DIR, "--db", db},
                                         tmp_, VOSK_DEVSERVER_PATH, "server-");
        if (!run_->waitForOutput(kListening, 60000)) {
            error_ = "starting: " + run_->err();
            return false;
        }
        const std::string said = run_->out();
        address_ = "127.0.0.1:" + std::to_string(std::stoi(said.substr(said.find(kListening) + kListening.size())));
        return true;
    }
    const std::string& address() const { return address_; }
    std::string err() const { return run_ ? error_ + run_->err() : error_; }

private:
    const std::string kListening = "vosk-devserver listening on 127.0.0.1:";
    const TempFolder& tmp_;
    std::unique_ptr<HostRun> run_;
    std::string address_;
    std::string error_;
};

TEST(HostProgramTest, OptionsAreCheckedStrictlyBeforeTheFirstFrame) {
    TempFolder tmp;
    std::ofstream(tmp.file("a-file")) << "x";
    const std::string aFile = tmp.file("a-file");
    const std::string newData = tmp.file("new/data");
    const std::string login = tmp.file("login");
    std::ofstream(login) << "player@example.com\nhunter2-secret\n";
    const std::string noPassword = tmp.file("no-password");
    std::ofstream(noPassword) << "player@example.com\n";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* said;  // on standard error, for a refusal
    };
    const Case cases[] = {
        {{"--size", "800x600"}, 0, ""},
        {{"--size", "16384x1"}, 0, ""},
        {{"--size", "99999999999x5"}, 2, "--size"},
        {{"--size", "12x12junk"}, 2, "--size"},
        {{"--size", "16385x10"}, 2, "--size"},
        {{"--size", "0x10"}, 2, "--size"},
        {{"--size", "+5x5"}, 2, "--size"},
        {{"--size", "5x-5"}, 2, "--size"},
        {{"--size", " 5x5"}, 2, "--size"},
        {{"--size", "5x"}, 2, "--size"},
        {{"--size", "5"}, 2, "--size"},
        {{"--server", "localhost:5056"}, 0, ""},
        {{"--server", "127.0.0.1:+80"}, 2, "--server"},
        {{"--server", "127.0.0.1: 80"}, 2, "--server"},
        {{"--server", "127.0.0.1:80x"}, 2, "--server"},
        {{"--server", "127.0.0.1:65536"}, 2, "--server"},
        {{"--server", "127.0.0.1:0"}, 2, "--server"},
        {{"--server", ":80"}, 2, "--server"},
        {{"--server", "127.0.0.1"}, 2, "--server"},
        {{"--server", "no-such-host.invalid:5056"}, 2, "does not resolve"},
        {{"--data", newData}, 0, ""},
        {{"--data", aFile}, 2, "--data"},
        {{"--data", aFile + "/below"}, 2, "--data"},
        {{"--data", "/proc"}, 2, "cannot be written"},
        {{"--data", ""}, 2, "--data"},
        {{"--assets", tmp.file("missing")}, 2, "--assets"},
        {{"--assets", aFile}, 2, "--assets"},
        {{"--bogus"}, 2, "unknown option"},
        {{"--help"}, 0, ""},
        {{"--login", "player@example.com"}, 2, "--login wants an e-mail and a password"},
        {{"--login", "", "secret"}, 2, "--login wants"},
        {{"--login", "player@example.com", "hunter2-secret"}, 2, "need --jvm"},
        {{"--jvm", "--login", "player@example.com", "hunter2-secret"}, 0, ""},
        {{"--login-file", login}, 2, "need --jvm"},
        {{"--jvm", "--login-file", login}, 0, ""},
        {{"--jvm", "--login-file", noPassword}, 2, "a password on its second"},
        {{"--jvm", "--login-file", tmp.file("missing")}, 2, "cannot be read"},
        {{"--login-file"}, 2, "--login-file"},
        {{"--frame-delay", "20"}, 0, ""},
        {{"--frame-delay", "-1"}, 2, "--frame-delay"},
        {{"--frame-delay", "10001"}, 2, "--frame-delay"},
        {{"--open", "recruiting"}, 0, ""},
        {{"--open", "article"}, 0, ""},
        {{"--open", "divisions"}, 0, ""},
        {{"--open", "brigade:3:203"}, 0, ""},
        {{"--open", "pickers:108"}, 0, ""},
        {{"--open", "pickers:"}, 2, "--open wants"},
        {{"--open", "pickers:10x"}, 2, "--open wants"},
        {{"--open", "brigade:3"}, 2, "--open wants"},
        {{"--open", "brigade:-3:1"}, 2, "--open wants"},
        {{"--open", "brigade:3:1x"}, 2, "--open wants"},
        {{"--open", "store"}, 2, "--open wants"},
        {{"--open"}, 2, "--open wants"},
    };
    // Each case is a program start of its own, so a few run side by side.
    constexpr std::size_t kAtOnce = 6;
    const std::size_t count = std::size(cases);
    const auto argsOf = [&](std::size_t i) {
        std::vector<std::string> args = cases[i].args;
        // First, so that an option's missing value is the last argument.
        args.insert(args.begin(), {"--frames", "0"});
        return args;
    };
    std::vector<std::unique_ptr<HostRun>> runs(count);
    for (std::size_t i = 0; i < count && i < kAtOnce; ++i)
        runs[i] = std::make_unique<HostRun>(argsOf(i), tmp, VOSK_HOST_PATH, "case" + std::to_string(i) + "-");
    for (std::size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        const std::vector<std::string> args = argsOf(i);
        std::string line;
        for (const std::string& a : args) line += a + " ";
        HostRun& run = *runs[i];
        const int status = run.wait(60000);
        if (i + kAtOnce < count)
            runs[i + kAtOnce] = std::make_unique<HostRun>(argsOf(i + kAtOnce), tmp, VOSK_HOST_PATH,
                                                          "case" + std::to_string(i + kAtOnce) + "-");
        ASSERT_TRUE(status != -1 && WIFEXITED(status)) << line << run.err();
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << line << run.err();
        EXPECT_EQ(run.out().find("hunter2-secret"), std::string::npos) << line;
        EXPECT_EQ(run.err().find("hunter2-secret"), std::string::npos) << line;
        const bool inline_ = std::find(args.begin(), args.end(), "--login") != args.end() &&
                             std::find(args.begin(), args.end(), "hunter2-secret") != args.end();
        EXPECT_EQ(run.err().find("warning: --login puts the password on the command line") != std::string::npos,
                  inline_)
            << line << run.err();
        if (c.exitCode == 0) continue;
        EXPECT_NE(run.err().find(c.said), std::string::npos) << line << run.err();
        EXPECT_EQ(run.out().find("vosk-host: surface"), std::string::npos) << line << "did not start";
    }
    EXPECT_TRUE(std::filesystem::is_directory(newData)) << "a missing data folder is made";
}

TEST(HostProgramTest, AStoppedRunRemovesItsScratchFolder) {
    for (int stop : {SIGTERM, SIGINT}) {
        TempFolder tmp;
        HostRun run({"--frames", "10000000"}, tmp);
        ASSERT_TRUE(run.waitForOutput("frame 1:", 60000)) << run.out() << run.err();
        bool scratchThere = false;
        for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
            scratchThere = scratchThere || entry.path().filename().string().rfind("vosk-host-", 0) == 0;
        ASSERT_TRUE(scratchThere);

        run.signal(stop);
        const int status = run.wait(60000);
        ASSERT_NE(status, -1) << "stopped";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == stop) << "dies of the signal " << stop;
        EXPECT_NE(run.out().find("stopped by a signal"), std::string::npos) << run.out();
        for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
            EXPECT_NE(entry.path().filename().string().rfind("vosk-host-", 0), 0u) << entry.path() << " left behind";
    }
}

// A paced run whose frames are slow on purpose (a tenth of a second each, six
// times a frame's share) keeps real time: three seconds of engine time take
// three seconds or more of wall time and far fewer than three seconds' worth
// of frames; and a login against the development server still goes through.
TEST(HostProgramTest, SlowFramesSlowOnlyThePicture) {
    TempFolder tmp;
    const auto started = Clock::now();
    // No server is needed for the clock, only the pacing a server brings.
    HostRun run({"--server", "127.0.0.1:9", "--seconds", "3", "--frame-delay", "100"}, tmp);
    const int status = run.wait(120000);
    const double wall = std::chrono::duration<double>(Clock::now() - started).count();
    ASSERT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.out() << run.err();
    long frames = 0;
    double engineSeconds = 0;
    const std::string out = run.out();
    const std::size_t at = out.find("vosk-host: ran ");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(
        std::sscanf(out.c_str() + at, "vosk-host: ran %ld frames (%lf s of engine time)", &frames, &engineSeconds), 2)
        << out;
    EXPECT_GE(engineSeconds, 2.99);
    // Never more engine time than wall time, whatever the machine's load;
    // the last frame may overshoot by at most its capped step.
    EXPECT_LE(engineSeconds, 3.0 + 0.25 + 0.01);
    EXPECT_GE(wall, engineSeconds - 0.01);
    // At a fixed step this would have taken 180 frames; at 100 ms or more a
    // frame it takes 31 at most.
    EXPECT_LE(frames, 32) << out;
}

TEST(HostProgramTest, ALoginWithSlowFramesGoesThroughAgainstTheDevelopmentServer) {
    TempFolder tmp;
    const std::string account = tmp.file("account");
    std::ofstream(account) << "slow@example.com\nlate-but-there-5\n";
    SampleServer server(tmp);
    ASSERT_TRUE(server.start({"--add-account-file", account})) << server.err();
    const std::string address = server.address();

    HostRun host({"--jvm", "--server", address, "--login-file", account, "--frame-delay", "150", "--seconds", "600",
                  "--dump", "--data", tmp.file("data")},
                 tmp);
    // The login sequence ends by running the main-menu scene (the dump's top
    // line, two spaces in).
    EXPECT_TRUE(host.waitForOutput("\n  MainMenuScene ", 180000)) << host.out() << host.err() << server.err();
    EXPECT_EQ(host.out().find("late-but-there-5"), std::string::npos);
    EXPECT_EQ(host.err().find("late-but-there-5"), std::string::npos);
}

// --open puts each army screen on once the main menu runs after a login
// against the development server; one case a screen, so they run side by side.
struct OpenedScreen {
    const char* name;
    const char* opened;
};

void PrintTo(const OpenedScreen& screen, std::ostream* out) { *out << screen.name; }

class HostOpenTest : public ::testing::TestWithParam<OpenedScreen> {};

TEST_P(HostOpenTest, PutsTheScreenOnOnceTheMainMenuRuns) {
    TempFolder tmp;
    const std::string email = "marshal@example.com";
    const std::string password = "flags-at-dawn-3";
    SampleServer server(tmp);
    ASSERT_TRUE(server.start({"--add-account", email, password})) << server.err();
    const std::string address = server.address();

    // The stored password is enciphered by the Java side: the login needs --jvm.
    HostRun host({"--jvm", "--headless", "--size", "800x480", "--seconds", "600", "--server", address, "--login", email,
                  password, "--open", GetParam().name},
                 tmp);
    EXPECT_TRUE(host.waitForOutput(GetParam().opened, 100000)) << host.out() << host.err() << server.err();
    host.signal(SIGTERM);
    host.wait(60000);
    EXPECT_EQ(host.err().find("runtime error"), std::string::npos) << host.err();
}

INSTANTIATE_TEST_SUITE_P(
    ArmyScreens, HostOpenTest,
    ::testing::Values(OpenedScreen{"recruiting", "vosk-host: opened the recruiting screen"},
                      OpenedScreen{"brigade:3:203", "vosk-host: opened the brigade panel of type 3, brigade 203"},
                      OpenedScreen{"article", "vosk-host: opened the sample article in the codex"},
                      OpenedScreen{"pickers:108",
                                   "vosk-host: opened the bubble of contract 108 and asked for its picker"},
                      OpenedScreen{"divisions", "vosk-host: opened the divisions overview"}),
    [](const ::testing::TestParamInfo<OpenedScreen>& info) {
        std::string name = info.param.name;
        return name.substr(0, name.find(':'));
    });

}  // namespace
