#include "HostOptions.h"

#include <cstdlib>
#include <cstring>

#include "FrameLoop.h"

namespace {

constexpr double kDefaultSeconds = 3.0;

}  // namespace

void HostOptions::usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: vosk-host [--size WxH] [--data DIR] [--assets DIR] [--frames N | --seconds S] [--jvm] "
                 "[--dump] [--server HOST:PORT]\n"
                 "  --size WxH    surface size handed to the native init (default 1280x800)\n"
                 "  --data DIR    writable folder: key-value store and cache files (default: a new temp folder)\n"
                 "  --assets DIR  asset folder (default: the source tree's assets/)\n"
                 "  --frames N    frames to run (default %d)\n"
                 "  --seconds S   engine seconds to run, at %d frames a second\n"
                 "  --jvm         start a JVM with the Java stand-in instead of running without Java\n"
                 "  --dump        print the running scene's tree each time the running scene changes\n"
                 "  --server HOST:PORT  the game server to use, whatever server type is stored\n",
                 static_cast<int>(kDefaultSeconds * FrameLoop::kFramesPerSecond), FrameLoop::kFramesPerSecond);
}

HostOptions::Parsed HostOptions::parse(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--size") {
            const char* v = value();
            if (!v || std::sscanf(v, "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
                std::fprintf(stderr, "vosk-host: --size wants WIDTHxHEIGHT\n");
                return Parsed::Error;
            }
        } else if (arg == "--data" || arg == "--assets") {
            const char* v = value();
            if (!v) {
                std::fprintf(stderr, "vosk-host: %s wants a folder\n", arg.c_str());
                return Parsed::Error;
            }
            (arg == "--data" ? data : assets) = v;
        } else if (arg == "--frames" || arg == "--seconds") {
            const char* v = value();
            char* end = nullptr;
            const double n = v ? std::strtod(v, &end) : -1;
            if (!v || *end || !(n >= 0) || n > 1e7) {
                std::fprintf(stderr, "vosk-host: %s wants a number\n", arg.c_str());
                return Parsed::Error;
            }
            frames = static_cast<long>(arg == "--frames" ? n : n * FrameLoop::kFramesPerSecond);
        } else if (arg == "--server") {
            const char* v = value();
            const char* colon = v ? std::strrchr(v, ':') : nullptr;
            char* end = nullptr;
            const long port = colon ? std::strtol(colon + 1, &end, 10) : 0;
            if (!colon || colon == v || !*(colon + 1) || *end || port < 1 || port > 65535) {
                std::fprintf(stderr, "vosk-host: --server wants HOST:PORT\n");
                return Parsed::Error;
            }
            server = v;
        } else if (arg == "--jvm") {
            jvm = true;
        } else if (arg == "--dump") {
            dump = true;
        } else if (arg == "--help" || arg == "-h") {
            return Parsed::Help;
        } else {
            std::fprintf(stderr, "vosk-host: unknown option %s\n", arg.c_str());
            usage(stderr);
            return Parsed::Error;
        }
    }
    if (frames < 0) frames = static_cast<long>(kDefaultSeconds * FrameLoop::kFramesPerSecond);
    return Parsed::Run;
}
