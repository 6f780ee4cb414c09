/*
 * Turns the command line into plain values in two passes. parse() walks the arguments once, tests
 * each value's form and stores it over the default, giving up at the first bad one. check() comes
 * after it and tests what depends on several options together or on the machine: the JVM that a
 * stored login needs, the folders and the server's name. check() relies on parse() having accepted
 * the server text, since it splits it at the last colon without looking again.
 */
#include "HostOptions.h"

#include "ScreenOpener.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "FrameLoop.h"

namespace {

// Also printed by usage(), so the help text follows a change made here.
constexpr double kDefaultSeconds = 3.0;

// Decimal digits only, the whole text, within [least, most].
bool parseNumber(std::string_view text, long least, long most, long& out) {
    // from_chars would take a leading minus, so the digits are tested first. Empty text is refused
    // here too.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    // A number too big for a long comes back as an error, not a wrapped value. One that fits but
    // lies outside the range is still written to out, so callers may use out only after true.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && out >= least && out <= most;
}

// Splits at the first x: "1280x800" gives 1280 and 800, while "1280x800x2" fails because "800x2"
// is not all digits. Width and height change only when both halves are good.
bool parseSize(std::string_view text, int& width, int& height) {
    const auto x = text.find('x');
    long w = 0, h = 0;
    if (x == std::string_view::npos || !parseNumber(text.substr(0, x), 1, HostOptions::kMaxSide, w) ||
        !parseNumber(text.substr(x + 1), 1, HostOptions::kMaxSide, h))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// The folder exists, or is made, and a file can be made in it.
bool writableFolder(const std::string& path, std::string& why) {
    // The result is not looked at, since it is also false when the folder already exists. The
    // is_directory test below decides.
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (!std::filesystem::is_directory(path, ec)) {
        why = ec ? ec.message() : "not a folder";
        return false;
    }
    // Making a real file is the test, because permission bits alone do not show a read-only mount.
    // mkstemp writes the chosen name over the six X's, so probe afterwards names the file to
    // remove.
    std::string probe = (std::filesystem::path(path) / ".vosk-host-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        // errno is read straight after the failed call, before another library call can change it.
        why = std::string("cannot be written: ") + std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// The e-mail on the first line, the password on the second.
bool readLoginFile(const char* path, std::string& email, std::string& password, std::string& why) {
    std::ifstream in(path);
    if (!in) {
        why = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    std::getline(in, email);
    std::getline(in, password);
    // Takes off one carriage return, so a file with CR LF line ends reads the same as one with LF.
    // Other spaces stay, as they may belong to the password.
    for (std::string* line : {&email, &password})
        if (!line->empty() && line->back() == '\r') line->pop_back();
    if (email.empty() || password.empty()) {
        why = "wants an e-mail on its first line and a password on its second";
        return false;
    }
    return true;
}

}  // namespace

void HostOptions::usage(std::FILE* out) {
    std::fprintf(
        out,
        "usage: vosk-host [--size WxH] [--data DIR] [--assets DIR] [--frames N | --seconds S] [--jvm] "
        "[--frame-delay MS] [--dump] [--server HOST:PORT] [--login-file FILE] [--open NAME] [--headless] [--screenshots DIR]\n"
        "  --size WxH    surface size handed to the native init (default 1280x800, each side up to %d;\n"
        "                a window at least %dx%d)\n"
        "  --data DIR    writable folder, made when missing: key-value store, cache files and,\n"
        "                with --jvm, the Java side's credential key\n"
        "                (default: a new temp folder, removed when the run ends)\n"
        "  --assets DIR  asset folder (default: the source tree's assets/)\n"
        "  --frames N    frames to run (in a window, without this or --seconds: until it is closed)\n"
        "  --seconds S   seconds of engine time to run (default %g headless); unpaced, a frame is\n"
        "                1/%d s of engine time; paced (a window or --server), the real time it took\n"
        "  --frame-delay MS  make each frame MS milliseconds slower (a slow device, on purpose)\n"
        "  --jvm         start a JVM with the Java stand-in instead of running without Java\n"
        "  --dump        print the running scene's tree each time the running scene changes\n"
        "  --server HOST:PORT  the game server to use, whatever server type is stored; the host name\n"
        "                is looked up once, at start; the frames then keep to real time\n"
        "  --login-file FILE  with --jvm: store the account of FILE (its first line the e-mail, its\n"
        "                second the password) with automatic login on before the launch, so the login\n"
        "                screen logs in by itself (the Java side enciphers the stored password)\n"
        "  --login EMAIL PASSWORD  the same from the command line, a convenience that warns: any user\n"
        "                can read a command line\n"
        "  --open NAME   once the main menu runs after the login: recruiting (the recruiting screen\n"
        "                over it), brigade:TYPE:PROGRESS (that brigade's panel), article (our sample\n"
        "                article in the codex), divisions (the divisions overview) or pickers:CONTRACT (the\n"
        "                campaign map with that contract's bubble open and its brigade or division picker in it)\n"
        "  --headless    no window, even when a display is there (without one the run is headless)\n"
        "  --screenshots DIR  where F12 in the window writes its screenshots (default: here)\n",
        kMaxSide, kMinWindowWidth, kMinWindowHeight, kDefaultSeconds, FrameLoop::kFramesPerSecond);
}

// Options are taken in order, so a repeated one replaces the earlier value. The login file is read
// here at once; folders and the server name wait for check().
HostOptions::Parsed HostOptions::parse(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i onto the value, so the loop's own step then lands on the next option. Null means
        // the option was the last argument. The value is not tested for leading dashes: in "--data
        // --dump" the folder is named "--dump".
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--size") {
            const char* v = value();
            if (!v || !parseSize(v, width, height)) {
                std::fprintf(stderr, "vosk-host: --size wants WIDTHxHEIGHT, each 1 to %d, not %s\n", kMaxSide,
                             v ? v : "nothing");
                return Parsed::Error;
            }
        } else if (arg == "--data" || arg == "--assets" || arg == "--screenshots") {
            const char* v = value();
            if (!v) {
                std::fprintf(stderr, "vosk-host: %s wants a folder\n", arg.c_str());
                return Parsed::Error;
            }
            if (!*v) {
                std::fprintf(stderr, "vosk-host: %s wants a folder, not an empty name\n", arg.c_str());
                return Parsed::Error;
            }
            (arg == "--data" ? data : arg == "--assets" ? assets : screenshots) = v;
        } else if (arg == "--frames" || arg == "--seconds") {
            const char* v = value();
            char* end = nullptr;
            const double n = v ? std::strtod(v, &end) : -1;
            // Written as !(n >= 0) so that "nan" is refused too, as every comparison with it is
            // false. The upper bound refuses "inf" and keeps the cast to long in range.
            if (!v || *end || !(n >= 0) || n > 1e7) {
                std::fprintf(stderr, "vosk-host: %s wants a number\n", arg.c_str());
                return Parsed::Error;
            }
            // The later of the two wins, as later options do.
            frames = arg == "--frames" ? static_cast<long>(n) : -1;
            // Each option puts the other's limit back to -1: "--frames 100 --seconds 2" ends with
            // frames -1 and seconds 2.
            seconds = arg == "--frames" ? -1 : n;
            framesGiven = true;
        } else if (arg == "--frame-delay") {
            const char* v = value();
            long ms = 0;
            if (!v || !parseNumber(v, 0, 10000, ms)) {
                std::fprintf(stderr, "vosk-host: --frame-delay wants milliseconds, 0 to 10000, not %s\n",
                             v ? v : "nothing");
                return Parsed::Error;
            }
            frameDelayMs = static_cast<int>(ms);
        } else if (arg == "--server") {
            const char* v = value();
            // The last colon splits host from port. ":7000" is refused for its empty host and
            // "host:" for its empty port; a missing value gives a null colon and fails the same
            // test.
            const char* colon = v ? std::strrchr(v, ':') : nullptr;
            long port = 0;
            if (!colon || colon == v || !parseNumber(colon + 1, 1, 65535, port)) {
                std::fprintf(stderr, "vosk-host: --server wants HOST:PORT, the port 1 to 65535, not %s\n",
                             v ? v : "nothing");
                return Parsed::Error;
            }
            server = v;
        } else if (arg == "--login") {
            // Takes two values, so it tests the bounds itself rather than calling value(). With
            // --login as argument 1, argc must be at least 4. Both texts must be non-empty, which
            // lets check() tell from the e-mail alone whether a login was given.
            if (i + 2 >= argc || !*argv[i + 1] || !*argv[i + 2]) {
                std::fprintf(stderr, "vosk-host: --login wants an e-mail and a password\n");
                return Parsed::Error;
            }
            loginEmail = argv[++i];
            loginPassword = argv[++i];
            std::fprintf(stderr,
                         "vosk-host: warning: --login puts the password on the command line, where any user can "
                         "read it; --login-file FILE keeps it off\n");
        } else if (arg == "--login-file") {
            const char* v = value();
            std::string why;
            if (!v || !readLoginFile(v, loginEmail, loginPassword, why)) {
                std::fprintf(stderr, "vosk-host: --login-file %s: %s\n", v ? v : "", v ? why.c_str() : "wants a file");
                return Parsed::Error;
            }
        } else if (arg == "--open") {
            const char* v = value();
            // This temporary opener only tests the text; what is kept is the string itself.
            if (!v || !ScreenOpener().parse(v)) {
                std::fprintf(stderr,
                             "vosk-host: --open wants recruiting, article, divisions, brigade:TYPE:PROGRESS or "
                             "pickers:CONTRACT, not %s\n",
                             v ? v : "nothing");
                return Parsed::Error;
            }
            open = v;
        } else if (arg == "--jvm") {
            jvm = true;
        } else if (arg == "--headless") {
            headless = true;
        } else if (arg == "--dump") {
            dump = true;
        } else if (arg == "--help" || arg == "-h") {
            // Returns at once: arguments after --help are not read and the default length below is
            // not set.
            return Parsed::Help;
        } else {
            std::fprintf(stderr, "vosk-host: unknown option %s\n", arg.c_str());
            usage(stderr);
            return Parsed::Error;
        }
    }
    // Set for a window too, so a caller that wants one to run until closed must go by framesGiven
    // and not by seconds.
    if (!framesGiven) seconds = kDefaultSeconds;
    return Parsed::Run;
}

bool HostOptions::check() {
    // Tested here and not in parse(), because --jvm may come after the login option on the command
    // line.
    if (!loginEmail.empty() && !jvm) {
        // The stored password goes through the Java side's cipher; without
        // the JVM nothing would be stored and the splash would open instead.
        std::fprintf(stderr,
                     "vosk-host: --login and --login-file need --jvm: the stored password is enciphered by the Java "
                     "side, which runs only in the JVM\n");
        return false;
    }
    std::error_code ec;
    // Unlike the data folder, a missing asset folder is not made. The error_code form keeps a
    // failed lookup from throwing.
    if (!std::filesystem::is_directory(assets, ec)) {
        std::fprintf(stderr, "vosk-host: --assets %s is not a folder\n", assets.c_str());
        return false;
    }
    std::string why;
    // parse() refuses an empty --data, so empty here means the option was not given and there is
    // nothing to test.
    if (!data.empty() && !writableFolder(data, why)) {
        std::fprintf(stderr, "vosk-host: --data %s: %s\n", data.c_str(), why.c_str());
        return false;
    }
    // Without --server the address stays empty and no lookup is made.
    if (server.empty()) return true;
    // Once here, so a name that does not resolve stops the run before its
    // first frame rather than being looked up on every frame.
    const std::size_t colon = server.rfind(':');
    const std::string host = server.substr(0, colon);
    addrinfo hints{};
    // IPv4 only, which the cast to sockaddr_in and the size of the text buffer below both depend
    // on. Naming one socket type keeps the same address from being listed once for each type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int error = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (error != 0 || !found) {
        // getaddrinfo returns its own error codes, so the message comes from gai_strerror and not
        // strerror. With code 0 and an empty list there is no such message to print.
        std::fprintf(stderr, "vosk-host: --server %s: %s does not resolve to an IPv4 address (%s)\n", server.c_str(),
                     host.c_str(), error ? gai_strerror(error) : "no address");
        return false;
    }
    // Holds the longest dotted address, 15 characters, and its final zero. Only the first address
    // found is used, and the list is freed once its text is here.
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    ::freeaddrinfo(found);
    serverAddress = std::string(text) + server.substr(colon);
    return true;
}
