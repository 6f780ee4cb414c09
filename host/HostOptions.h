#pragma once

#include <cstdio>
#include <string>

// What vosk-host is asked to do, from its command line.
struct HostOptions {
    enum class Parsed { Run, Help, Error };
    // Either side of --size.
    static constexpr int kMaxSide = 16384;
    // The smallest window the game's screens are laid out for (a phone held
    // sideways): below it the main menu's screens overlap their own top bars.
    static constexpr int kMinWindowWidth = 800;
    static constexpr int kMinWindowHeight = 480;

    int width = 1280;
    int height = 800;
    std::string data;  // empty: the run gets a scratch folder
    std::string assets = VOSK_ASSETS_DIR;
    // The run's length: frames, or seconds of engine time; -1 is no limit of
    // that kind. With neither given, three seconds (a window: until closed).
    long frames = -1;
    double seconds = -1;
    // Whether --frames or --seconds set them: a window otherwise runs until closed.
    bool framesGiven = false;
    // --frame-delay: each frame takes this many milliseconds longer.
    int frameDelayMs = 0;
    bool jvm = false;
    // No window even when a display is there.
    bool headless = false;
    // Where the screenshot key writes (default: the current folder).
    std::string screenshots = ".";
    bool dump = false;
    // As given, and as resolved by check(): "a.b.c.d:port".
    std::string server;
    std::string serverAddress;
    // --login-file or --login: the account the existing-account login screen
    // logs in with (with --jvm only).
    std::string loginEmail;
    std::string loginPassword;
    // --open: a screen to put on once the main menu runs (see ScreenOpener).
    std::string open;

    // Reads the arguments over the defaults, strictly: a value with anything
    // after it, out of range or signed is refused. Error has already said why
    // on standard error; Help leaves printing the usage to the caller.
    Parsed parse(int argc, char** argv);
    // What the run needs before its first frame: the asset folder there, the
    // data folder (made when missing) writable, the server's host name
    // resolved once. False, said on standard error, when any is not so.
    bool check();
    static void usage(std::FILE* out);
};
