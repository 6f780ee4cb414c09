// vosk-host: plays the Java activity's part on this machine. It runs the
// renderer's native init with a surface size, then the frame loop: the
// director's main loop and the network pump once per frame, at 60 frames a
// second of the engine's clock. With a display (and without --headless) the
// frames show in a window that takes the mouse and keyboard; either way it
// prints each change of the running scene.
#include <jni.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FrameLoop.h"
#include "HostJvm.h"
#include "HostOptions.h"
#include "HostWindow.h"
#include "ScratchFolder.h"
#include "ScreenOpener.h"
#include "app/JavaNames.h"
#include "app/SettingsManager.h"
#include "engine/FileUtils.h"
#include "engine/UserDefault.h"
#include "net/game/ServerLib.h"

extern "C" {
void VOSK_RENDERER_NATIVE(nativeInit)(JNIEnv*, jclass, jint, jint);
void VOSK_RENDERER_NATIVE(UpdateNetwork)(JNIEnv*, jclass);
}

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void onStopSignal(int signal) { stopSignal = signal; }

// What a player who ticked automatic login leaves stored; the launch then
// opens the existing-account login screen, which logs in by itself.
void storeLogin(const HostOptions& o) {
    if (o.loginEmail.empty()) return;
    SettingsManager* settings = SettingsManager::sharedInstance();
    settings->setZKNEmail(o.loginEmail.c_str());
    settings->setZKNPass(o.loginPassword.c_str());
    settings->setAutoLogin(true);
    settings->Flush();
    std::printf("vosk-host: logging in as %s\n", o.loginEmail.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    HostOptions o;
    switch (o.parse(argc, argv)) {
        case HostOptions::Parsed::Run: break;
        case HostOptions::Parsed::Help: HostOptions::usage(stdout); return 0;
        case HostOptions::Parsed::Error: return 2;
    }
    if (!o.check()) return 2;

    // A stop asked for ends the frame loop, so the run cleans up as at its
    // end and then dies of the signal, as the caller expects.
    std::signal(SIGTERM, onStopSignal);
    std::signal(SIGINT, onStopSignal);

    // Without --data the run gets a scratch folder of its own.
    ScratchFolder scratch;
    if (o.data.empty()) {
        if (!scratch.create()) return 1;
        o.data = scratch.path();
    }

    // A display there and a window asked for: the window, in real time, for
    // as long as it is open unless a length was given.
    HostWindow window;
    const bool display = !o.headless && (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"));
    if (display && (o.width < HostOptions::kMinWindowWidth || o.height < HostOptions::kMinWindowHeight)) {
        std::fprintf(stderr,
                     "vosk-host: a %dx%d window is smaller than the %dx%d the game's screens are laid out for; "
                     "give --size %dx%d or more, or --headless\n",
                     o.width, o.height, HostOptions::kMinWindowWidth, HostOptions::kMinWindowHeight,
                     HostOptions::kMinWindowWidth, HostOptions::kMinWindowHeight);
        return 2;
    }
    const bool windowed = display && window.open(o.width, o.height, o.screenshots);
    if (windowed && !o.framesGiven) o.seconds = -1;
    if (o.frames < 0) o.frames = LONG_MAX;

    FrameLoop loop;
    loop.setDump(o.dump);
    loop.setPaced(windowed || !o.server.empty());
    loop.setFrameDelay(o.frameDelayMs);
    loop.setStopFlag(&stopSignal);
    auto* files = engine::FileUtils::getInstance();
    files->setSearchPaths({o.assets});
    files->setWritablePath(o.data);
    engine::UserDefault::getInstance()->setFolder(files->getWritablePath());
    const std::string server = o.server.empty()              ? ""
                               : o.server == o.serverAddress ? ", server " + o.server
                                                             : ", server " + o.server + " (" + o.serverAddress + ")";
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g s of engine time", o.seconds);
    const std::string length = o.seconds >= 0         ? std::string(seconds)
                               : o.frames == LONG_MAX ? "until the window closes"
                                                      : std::to_string(o.frames) + " frames";
    std::printf("vosk-host: surface %dx%d, %s, assets %s, data %s%s%s\n", o.width, o.height, length.c_str(),
                o.assets.c_str(), o.data.c_str(), o.jvm ? ", with the JVM" : "", server.c_str());

    // Every server type points at the one given, so the stored type does not matter.
    if (!o.server.empty())
        for (int type = 1; type <= 3; ++type) ServerLib::getInstance()->replaceServerAddress(type, o.serverAddress);

    ScreenOpener opener;
    opener.parse(o.open);
    HostJvm java;
    FrameLoop::Step step;
    if (o.jvm) {
        // The stored password is enciphered by the Java side, so it goes in
        // once the JVM is up.
        if (!java.start(o.data)) return 1;
        storeLogin(o);
        if (!java.surfaceCreated(o.width, o.height)) return 1;
        step = [&java, &opener] {
            opener.step();
            return java.drawFrame();
        };
        if (windowed)
            step = [&java, &window, &opener] {
                opener.step();
                return java.drawFrame() && window.step();
            };
    } else {
        storeLogin(o);
        VOSK_RENDERER_NATIVE(nativeInit)(nullptr, nullptr, o.width, o.height);
        step = [windowed, &window, &opener] {
            opener.step();
            VOSK_RENDERER_NATIVE(UpdateNetwork)(nullptr, nullptr);
            return !windowed || window.step();
        };
    }
    if (!loop.run(o.frames, o.seconds, step)) return 1;

    engine::UserDefault::getInstance()->flush();
    scratch.remove();  // the JVM path and the signal below leave without destructors
    if (stopSignal) {
        std::fflush(nullptr);
        std::signal(stopSignal, SIG_DFL);
        std::raise(stopSignal);
    }
    if (o.jvm) {
        // Leaving without the exit handlers keeps a sanitized build's leak
        // check from stopping the JVM's threads.
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}
