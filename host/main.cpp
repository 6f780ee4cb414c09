// vosk-host: plays the Java activity's part on this machine. It runs the
// renderer's native init with a surface size, then the frame loop: the
// director's main loop and the network pump once per frame, at 60 frames a
// second of the engine's clock. Headless for now: it prints what the running
// scene shows and stops by itself.
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "FrameLoop.h"
#include "HostJvm.h"
#include "HostOptions.h"
#include "ScratchFolder.h"
#include "app/JavaNames.h"
#include "engine/FileUtils.h"
#include "engine/UserDefault.h"
#include "net/game/ServerLib.h"

extern "C" {
void VOSK_RENDERER_NATIVE(nativeInit)(JNIEnv*, jclass, jint, jint);
void VOSK_RENDERER_NATIVE(UpdateNetwork)(JNIEnv*, jclass);
}

int main(int argc, char** argv) {
    HostOptions o;
    switch (o.parse(argc, argv)) {
        case HostOptions::Parsed::Run: break;
        case HostOptions::Parsed::Help: HostOptions::usage(stdout); return 0;
        case HostOptions::Parsed::Error: return 2;
    }

    // Without --data the run gets a scratch folder of its own.
    ScratchFolder scratch;
    if (o.data.empty()) {
        if (!scratch.create()) return 1;
        o.data = scratch.path();
    }
    std::error_code ec;
    std::filesystem::create_directories(o.data, ec);

    FrameLoop loop;
    loop.setDump(o.dump);
    auto* files = engine::FileUtils::getInstance();
    files->setSearchPaths({o.assets});
    files->setWritablePath(o.data);
    engine::UserDefault::getInstance()->setFolder(files->getWritablePath());
    std::printf("vosk-host: surface %dx%d, %ld frames, assets %s, data %s%s%s%s\n", o.width, o.height, o.frames,
                o.assets.c_str(), o.data.c_str(), o.jvm ? ", with the JVM" : "", o.server.empty() ? "" : ", server ",
                o.server.c_str());

    // Every server type points at the one given, so the stored type does not matter.
    if (!o.server.empty())
        for (int type = 1; type <= 3; ++type) ServerLib::getInstance()->replaceServerAddress(type, o.server);

    HostJvm java;
    FrameLoop::Step step;
    if (o.jvm) {
        if (!java.start() || !java.surfaceCreated(o.width, o.height)) return 1;
        step = [&java] { return java.drawFrame(); };
    } else {
        VOSK_RENDERER_NATIVE(nativeInit)(nullptr, nullptr, o.width, o.height);
        step = [] {
            VOSK_RENDERER_NATIVE(UpdateNetwork)(nullptr, nullptr);
            return true;
        };
    }
    if (!loop.run(o.frames, step)) return 1;

    engine::UserDefault::getInstance()->flush();
    scratch.remove();  // the JVM path below leaves without destructors
    if (o.jvm) {
        // Leaving without the exit handlers keeps a sanitized build's leak
        // check from stopping the JVM's threads.
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}
