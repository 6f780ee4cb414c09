/*
 * Forks and executes the server, then follows it through a pipe, a temporary file and its process
 * id. waitListening() has to succeed before port() means anything. waitExit(), also reached
 * through stop(), collects the child and sets pid_ to -1, which tells the later calls and the
 * destructor that there is nothing left to signal.
 */
#include "ServerProcess.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace devservertest {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

ServerProcess::ServerProcess(const std::vector<std::string>& args, bool asUnprivileged) {
    char pattern[] = "/tmp/vosk-devserver-err-XXXXXX";
    const int err = ::mkstemp(pattern);
    // When setup fails here or at the pipe, pid_ stays -1 and out_ stays -1, so waitListening()
    // gives false and waitExit() gives -2.
    if (err < 0) return;
    errPath_ = pattern;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(pipeFds[1], 1);
        ::dup2(err, 2);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::close(err);
        if (asUnprivileged) {
            // The bounding set limits what a root process gets at execv, so the drop must come
            // before it. The result is ignored: a run without root may not drop them and does not
            // need to.
            for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
        }
        // Freed memory goes back to use at once, so the resident size shows
        // what the server holds rather than the sanitizer's quarantine.
        const char* asan = std::getenv("ASAN_OPTIONS");
        // Later options win, so ours goes last: "detect_leaks=0" becomes
        // "detect_leaks=0:quarantine_size_mb=1".
        const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "quarantine_size_mb=1";
        ::setenv("ASAN_OPTIONS", options.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(VOSK_DEVSERVER_PATH)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        ::execv(VOSK_DEVSERVER_PATH, argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    ::close(err);
    // With the parent's write end closed, a read reports end of file once the server is gone
    // instead of blocking.
    out_ = pipeFds[0];
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
    if (!errPath_.empty()) ::unlink(errPath_.c_str());
}

bool ServerProcess::waitListening(int timeoutMs) {
    const std::string prefix = "vosk-devserver listening on 127.0.0.1:";
    std::string line;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out_ >= 0 && Clock::now() < deadline) {
        pollfd p{out_, POLLIN, 0};
        // Waits in slices of 50 ms so the deadline is checked even when the server prints nothing.
        if (::poll(&p, 1, 50) != 1) continue;
        char c;
        // End of file means the server ended before it listened, so there is no point in waiting
        // on.
        if (::read(out_, &c, 1) != 1) return false;
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line.rfind(prefix, 0) == 0) {
            port_ = std::atoi(line.c_str() + prefix.size());
            return port_ > 0;
        }
        line.clear();
    }
    return false;
}

int ServerProcess::waitExit(int timeoutMs) {
    if (pid_ <= 0) return -2;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The id may be reused once the child is collected, so it is forgotten here.
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        // Tested after the status, so a timeout of 0 still notices a child that has already ended.
        if (Clock::now() >= deadline) break;
        ::usleep(5000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return -2;
}

int ServerProcess::stop(int signal, int timeoutMs) {
    // The guard matters: kill() with -1 would signal every process the user may reach.
    if (pid_ > 0) ::kill(pid_, signal);
    return waitExit(timeoutMs);
}

std::string ServerProcess::log() const {
    std::ifstream in(errPath_, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

std::vector<std::string> ServerProcess::logLines() const {
    std::vector<std::string> lines;
    std::istringstream in(log());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

long ServerProcess::peakResidentKb() const {
    // Needs a child not yet collected; with pid_ at -1 there is no such file and the result is -1.
    // From "VmHWM:   5120 kB" it returns 5120, as atol skips the blanks after the six characters.
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

}  // namespace devservertest
