// vosk-host in a window under a virtual display: the mouse reaches the game
// as touches in design points, Escape as the back key, the screenshot key
// writes what the window shows, and --headless keeps the window shut. A
// player logs in from the splash through the login screen against the
// development server.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A child process, killed if still running when this goes.
class Child {
public:
    // Standard output to `out`, standard error to `out`.err; out empty: both
    // dropped. Open descriptors are inherited.
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& out) {
        pid_ = ::fork();
        if (pid_ != 0) return;
        std::freopen(out.empty() ? "/dev/null" : out.c_str(), "w", stdout);
        std::freopen(out.empty() ? "/dev/null" : (out + ".err").c_str(), "w", stderr);
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    // Asked to stop first, so a display server removes its lock file.
    ~Child() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        if (wait(5000) != -1) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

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

    void signal(int s) const { ::kill(pid_, s); }

private:
    pid_t pid_ = -1;
};

bool waitForText(const std::string& path, const std::string& piece, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        if (readFile(path).find(piece) != std::string::npos) return true;
        ::usleep(10000);
    }
    return false;
}

std::size_t count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

class HostWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vosk-window-test-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        tmp_ = pattern;
        // Xvfb picks a free display itself and writes its number to the pipe.
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        xvfb_ = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]),
                                                                 "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                                        std::vector<std::string>{}, "");
        ::close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        std::string number;
        char c;
        while (::poll(&p, 1, 60000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) GTEST_SKIP() << "Xvfb did not start";
        display_ = ":" + number;
    }
    void TearDown() override {
        xvfb_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(tmp_, ignored);
    }
    std::vector<std::string> env() const {
        // The display libraries' own allocations are no leak of the game's.
        return {"DISPLAY=" + display_, "ASAN_OPTIONS=detect_leaks=0", "TMPDIR=" + tmp_};
    }
    int xdotool(const std::string& args) const {
        const std::string command = "DISPLAY=" + display_ + " xdotool " + args + " >/dev/null 2>&1";
        return std::system(command.c_str());
    }
    // A left click at window pixels (from the top left).
    int click(int x, int y) const {
        return xdotool("search --sync --name vosk-host mousemove --window %1 " + std::to_string(x) + " " +
                       std::to_string(y) + " click 1");
    }
    // Clicks until the host says the text field at that design point is
    // open: the boxes take touches only once the screen's entry has ended.
    bool openTextField(const std::string& out, int x, int y, const std::string& designPoint) const {
        const std::string line = "vosk-host: text entry open at " + designPoint + "\n";
        const std::size_t before = count(readFile(out), line);
        for (int attempt = 0; attempt < 30; ++attempt) {
            if (click(x, y) != 0) return false;
            const auto deadline = Clock::now() + std::chrono::seconds(2);
            while (Clock::now() < deadline) {
                if (count(readFile(out), line) > before) return true;
                ::usleep(20000);
            }
        }
        return false;
    }

    std::string tmp_;
    std::string display_;
    std::unique_ptr<Child> xvfb_;
};

TEST_F(HostWindowTest, MouseAndKeysReachTheGameAndScreenshotIsTheFrame) {
    const std::string out = tmp_ + "/out";
    // An earlier run's shot is kept: this run's goes to the next free number.
    std::ofstream(tmp_ + "/vosk-host-1.png") << "earlier";
    Child host({VOSK_HOST_PATH, "--size", "1024x768", "--seconds", "30", "--screenshots", tmp_}, env(), out);
    ASSERT_TRUE(waitForText(out, "vosk-host: window 1024x768", 60000)) << readFile(out) << readFile(out + ".err");
    ASSERT_TRUE(waitForText(out, "running scene changed", 60000)) << readFile(out);
    // Window pixels from the top left; the design points from the bottom left.
    ASSERT_EQ(xdotool("search --sync --name vosk-host mousemove --window %1 100 700 click 1"), 0);
    EXPECT_TRUE(waitForText(out, "vosk-host: touch down at 100,68", 60000)) << readFile(out);
    EXPECT_TRUE(waitForText(out, "vosk-host: touch up at 100,68", 60000)) << readFile(out);
    ASSERT_EQ(xdotool("search --name vosk-host key --window %1 Escape"), 0);
    EXPECT_TRUE(waitForText(out, "vosk-host: back key", 60000)) << readFile(out);
    ASSERT_EQ(xdotool("search --name vosk-host key --window %1 F12"), 0);
    ASSERT_TRUE(waitForText(out, "vosk-host: screenshot", 60000)) << readFile(out);
    // A stop asked for still ends the windowed run through the host's clean-up.
    host.signal(SIGTERM);
    const int status = host.wait(60000);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status << readFile(out + ".err");
    EXPECT_NE(readFile(out).find("stopped by a signal"), std::string::npos) << readFile(out);

    EXPECT_EQ(readFile(tmp_ + "/vosk-host-1.png"), "earlier");
    const std::string shown = readFile(tmp_ + "/vosk-host-2.png");
    const std::string frame = readFile(tmp_ + "/vosk-host-2.frame.png");
    ASSERT_GT(shown.size(), 8u);
    EXPECT_EQ(shown.substr(1, 3), "PNG");
    EXPECT_TRUE(shown == frame) << "the window does not show the renderer's frame";
}

TEST_F(HostWindowTest, APlayerLogsInFromTheSplashAndTheFirstScreenIsShown) {
    const std::string email = "pilot@example.com";
    const std::string password = "tern-and-gale-7";
    const std::string db = tmp_ + "/accounts.db";
    Child add({VOSK_DEVSERVER_PATH, "--db", db, "--add-account", email, password}, {}, tmp_ + "/add");
    const int added = add.wait(60000);
    ASSERT_TRUE(WIFEXITED(added) && WEXITSTATUS(added) == 0) << added << readFile(tmp_ + "/add.err");

    const std::string serverOut = tmp_ + "/server";
    Child server({VOSK_DEVSERVER_PATH, "--port", "0", "--world", VOSK_WORLD_DIR, "--db", db}, {}, serverOut);
    const std::string listening = "vosk-devserver listening on 127.0.0.1:";
    ASSERT_TRUE(waitForText(serverOut, listening, 60000)) << readFile(serverOut) << readFile(serverOut + ".err");
    const std::string said = readFile(serverOut);
    const std::string port = said.substr(said.find(listening) + listening.size(), 5);
    const std::string address = "127.0.0.1:" + std::to_string(std::stoi(port));

    // No --login: nothing is stored, so the splash opens. The JVM's Java
    // stand-in enciphers the session key the login stores.
    const std::string out = tmp_ + "/out";
    // The smallest window the host opens.
    Child host({VOSK_HOST_PATH, "--jvm", "--size", "800x480", "--seconds", "600", "--dump", "--server", address,
                "--screenshots", tmp_},
               env(), out);
    ASSERT_TRUE(waitForText(out, "vosk-host: window 800x480", 60000)) << readFile(out) << readFile(out + ".err");
    ASSERT_TRUE(waitForText(out, "LoginSplashScene", 60000)) << readFile(out);

    // Window pixels from the design layout at UI scale 1 (the design points
    // count from the bottom): W = 800, H = 480, cy = 240.
    // Login: 160 x 48, its top at 0.48 H - 48 and its left at W/2 + 5.
    ASSERT_EQ(click(485, 322), 0);
    ASSERT_TRUE(waitForText(out, "vosk-host: touch up at 485,158", 60000)) << readFile(out);
    ASSERT_TRUE(waitForText(out, "LoginExistingAccountScene", 60000)) << readFile(out);
    // The e-mail box centred at (W/2, cy + 10), the password box at (W/2, cy - 20).
    ASSERT_TRUE(openTextField(out, 400, 230, "400,250")) << readFile(out);
    ASSERT_EQ(xdotool("search --name vosk-host type --window %1 " + email), 0);
    ASSERT_TRUE(openTextField(out, 400, 260, "400,220")) << readFile(out);
    ASSERT_EQ(xdotool("search --name vosk-host type --window %1 " + password), 0);
    // Confirm, centred at (W/2, cy - 90).
    ASSERT_EQ(click(400, 330), 0);

    // The login sequence ends by running the main-menu scene (the dump's
    // top line, two spaces in; inside a transition it is deeper).
    EXPECT_TRUE(waitForText(out, "\n  MainMenuScene ", 90000)) << readFile(out) << readFile(out + ".err");
    ASSERT_EQ(xdotool("search --name vosk-host key --window %1 F12"), 0);
    ASSERT_TRUE(waitForText(out, "vosk-host: screenshot", 60000)) << readFile(out);
    const std::string shown = readFile(tmp_ + "/vosk-host-1.png");
    const std::string frame = readFile(tmp_ + "/vosk-host-1.frame.png");
    ASSERT_GT(shown.size(), 8u);
    EXPECT_TRUE(shown == frame) << "the window does not show the renderer's frame";
    EXPECT_EQ(readFile(out).find(password), std::string::npos);
    EXPECT_EQ(readFile(out + ".err").find(password), std::string::npos);
}

TEST_F(HostWindowTest, HeadlessKeepsTheWindowShut) {
    const std::string out = tmp_ + "/out";
    // Headless, a surface of any size; the window would refuse this one.
    Child host({VOSK_HOST_PATH, "--headless", "--frames", "5", "--size", "640x400"}, env(), out);
    const int status = host.wait(60000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readFile(out).find("vosk-host: window"), std::string::npos) << readFile(out);
    EXPECT_NE(readFile(out).find("ran 5 frames"), std::string::npos) << readFile(out);
}

// Below the smallest size the screens are laid out for, the sidebar and the
// screens' top bars overlap: such a window is refused, saying why.
TEST_F(HostWindowTest, AWindowTooSmallForTheLayoutIsRefused) {
    for (const char* size : {"640x400", "799x480", "800x479"}) {
        const std::string out = tmp_ + "/small";
        Child host({VOSK_HOST_PATH, "--frames", "5", "--size", size}, env(), out);
        const int status = host.wait(60000);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << size << " " << status;
        EXPECT_NE(readFile(out + ".err").find("smaller than the 800x480"), std::string::npos)
            << size << readFile(out + ".err");
        EXPECT_EQ(readFile(out).find("vosk-host: window"), std::string::npos) << size;
    }
}

}  // namespace
