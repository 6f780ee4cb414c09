// The vosk-devserver program: a free port on request, an answer, a clean stop.
// What the answer holds is the operations' business, not the transport's.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "TransportSupport.h"

namespace transporttest {
namespace {

// The defaults of -1 mark a child that was not started, which is why tests check pid before using
// the rest.
struct Child {
    pid_t pid = -1;
    int out = -1;
};

// Starts the server program with its standard output on a pipe. The caller owns the returned read
// end and must close it, and must also wait for the process.
Child spawn(std::initializer_list<const char*> args) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        std::vector<char*> argv{const_cast<char*>(VOSK_DEVSERVER_PATH)};
        for (const char* a : args) argv.push_back(const_cast<char*>(a));
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        ::execv(VOSK_DEVSERVER_PATH, argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent has closed its write end, so reading reaches end of file once the child is gone.
    // If fork failed, pid is -1 here too.
    return Child{pid, pipeFds[0]};
}

// One line of the child's output, waiting at most timeoutMs.
std::string readLine(int fd, int timeoutMs) {
    // Reads one byte at a time so that nothing after the newline is consumed. At end of file or on
    // timeout, the text gathered so far is returned, so callers must check the content.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // Waits in slices of 50 ms so that the deadline is checked even when no output comes.
        if (::poll(&p, 1, 50) != 1) continue;
        char c;
        if (::read(fd, &c, 1) != 1) break;
        if (c == '\n') return line;
        line += c;
    }
    return line;
}

// Returns the exit code, -1 if a signal ended the child, or -2 if it had to be killed after the
// timeout. The child is reaped on each of these paths, so no zombie is left behind.
int waitExit(pid_t pid, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -2;
}

TEST(DevServerProcessTest, PicksAFreePortAnswersAndStopsOnTerm) {
    Child child = spawn({"--port", "0"});
    ASSERT_GT(child.pid, 0);
    const std::string line = readLine(child.out, 60000);
    const std::string prefix = "vosk-devserver listening on 127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    // The child was given port 0, so the port really in use is known only from this line.
    const int port = std::stoi(line.substr(prefix.size()));
    ASSERT_GT(port, 0);

    // The real clock here: the server runs in its own process.
    RecordingListener listener;
    {
        RT::RealtimePeer peer(&listener);
        const std::wstring address = L"127.0.0.1:" + std::to_wstring(port);
        ASSERT_TRUE(peer.connect(RT::JString(address.c_str()), "test"));
        bool asked = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (listener.responses.empty() && std::chrono::steady_clock::now() < deadline) {
            peer.service();
            // The request waits for state 3, and asked takes the result of opCustom, so a refused
            // request is tried again on the next turn.
            if (!asked && peer.getPeerState() == 3)
                asked = peer.opCustom(RT::OperationRequest(12, params({{1, 5}})), true);
            ::usleep(1000);
        }
        ASSERT_EQ(listener.responses.size(), 1u);
        EXPECT_EQ(listener.responses[0].getOperationCode(), 12);

        // Stopping the server ends the session with reason 1.
        ::kill(child.pid, SIGTERM);
        // The peer is not serviced while the child exits; the loop below then lets it pick up the
        // end of the session.
        EXPECT_EQ(waitExit(child.pid, 30000), 0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (peer.getPeerState() != 0 && std::chrono::steady_clock::now() < until) {
            peer.service();
            ::usleep(1000);
        }
        EXPECT_EQ(listener.statuses, (std::vector<int>{1024, 1043, 1025}));
    }
    ::close(child.out);
}

TEST(DevServerProcessTest, RefusesABadPort) {
    for (const char* bad : {"65536", "-1", "x", ""}) {
        Child child = spawn({"--port", bad});
        ASSERT_GT(child.pid, 0);
        // Exit code 2 is the program's own refusal. A program that could not be started would give
        // 127 from spawn instead.
        EXPECT_EQ(waitExit(child.pid, 30000), 2) << bad;
        ::close(child.out);
    }
}

}  // namespace
}  // namespace transporttest
