#pragma once

#include <cstdio>
#include <string>

// What vosk-host is asked to do, from its command line.
struct HostOptions {
    enum class Parsed { Run, Help, Error };

    int width = 1280;
    int height = 800;
    std::string data;  // empty: the run gets a scratch folder
    std::string assets = VOSK_ASSETS_DIR;
    long frames = -1;
    bool jvm = false;
    bool dump = false;
    std::string server;

    // Reads the arguments over the defaults. Error has already said why on
    // standard error; Help leaves printing the usage to the caller.
    Parsed parse(int argc, char** argv);
    static void usage(std::FILE* out);
};
