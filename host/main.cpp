// vosk-host: plays the Java activity's part on this machine. It runs the
// renderer's native init with a surface size, then the frame loop: the
// director's main loop and the network pump once per frame, at 60 frames a
// second of the engine's clock. Headless for now: it prints what the running
// scene shows and stops by itself.
#include <dlfcn.h>
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/JavaNames.h"
#include "app/NativeEntry.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Node.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/UserDefault.h"
#include "net/game/ServerLib.h"

extern "C" {
void VOSK_RENDERER_NATIVE(nativeInit)(JNIEnv*, jclass, jint, jint);
void VOSK_RENDERER_NATIVE(UpdateNetwork)(JNIEnv*, jclass);
}

namespace {

constexpr int kFramesPerSecond = 60;
constexpr double kDefaultSeconds = 3.0;

struct Options {
    int width = 1280;
    int height = 800;
    std::string data;
    std::string assets = VOSK_ASSETS_DIR;
    long frames = -1;
    bool jvm = false;
    bool dump = false;
    std::string server;
};

void usage(std::FILE* out) {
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
                 static_cast<int>(kDefaultSeconds * kFramesPerSecond), kFramesPerSecond);
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--size") {
            const char* v = value();
            if (!v || std::sscanf(v, "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 || o.height <= 0) {
                std::fprintf(stderr, "vosk-host: --size wants WIDTHxHEIGHT\n");
                return false;
            }
        } else if (arg == "--data" || arg == "--assets") {
            const char* v = value();
            if (!v) {
                std::fprintf(stderr, "vosk-host: %s wants a folder\n", arg.c_str());
                return false;
            }
            (arg == "--data" ? o.data : o.assets) = v;
        } else if (arg == "--frames" || arg == "--seconds") {
            const char* v = value();
            char* end = nullptr;
            const double n = v ? std::strtod(v, &end) : -1;
            if (!v || *end || !(n >= 0) || n > 1e7) {
                std::fprintf(stderr, "vosk-host: %s wants a number\n", arg.c_str());
                return false;
            }
            o.frames = static_cast<long>(arg == "--frames" ? n : n * kFramesPerSecond);
        } else if (arg == "--server") {
            const char* v = value();
            const char* colon = v ? std::strrchr(v, ':') : nullptr;
            char* end = nullptr;
            const long port = colon ? std::strtol(colon + 1, &end, 10) : 0;
            if (!colon || colon == v || !*(colon + 1) || *end || port < 1 || port > 65535) {
                std::fprintf(stderr, "vosk-host: --server wants HOST:PORT\n");
                return false;
            }
            o.server = v;
        } else if (arg == "--jvm") {
            o.jvm = true;
        } else if (arg == "--dump") {
            o.dump = true;
        } else if (arg == "--help" || arg == "-h") {
            usage(stdout);
            std::exit(0);
        } else {
            std::fprintf(stderr, "vosk-host: unknown option %s\n", arg.c_str());
            usage(stderr);
            return false;
        }
    }
    if (o.frames < 0) o.frames = static_cast<long>(kDefaultSeconds * kFramesPerSecond);
    return true;
}

void dumpNode(const engine::Node* node, int depth, std::string& out) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += node->typeName() + " " + node->describe() + "\n";
    for (const engine::Node* child : node->getChildren()) dumpNode(child, depth + 1, out);
}

// The JVM with the Java stand-in, when asked for: libjvm is opened only then,
// so the host runs on a machine without Java.
class JavaSide {
public:
    bool start() {
        const char* home = std::getenv("JAVA_HOME");
        std::string path = home ? std::string(home) + "/lib/server/libjvm.so" : std::string(VOSK_JVM_LIBRARY);
        void* jvm = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!jvm) {
            std::fprintf(stderr, "vosk-host: no JVM at %s (%s)\n", path.c_str(), dlerror());
            return false;
        }
        using CreateVm = jint (*)(JavaVM**, void**, void*);
        auto create = reinterpret_cast<CreateVm>(dlsym(jvm, "JNI_CreateJavaVM"));
        if (!create) return false;
        const char* jar = std::getenv("VOSK_JAR");
        std::string classPath = std::string("-Djava.class.path=") + (jar ? jar : VOSK_JAR);
        JavaVMOption options[] = {{const_cast<char*>(classPath.c_str()), nullptr}};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 1;
        args.options = options;
        if (create(&vm_, reinterpret_cast<void**>(&env_), &args) != JNI_OK) {
            std::fprintf(stderr, "vosk-host: the JVM did not start\n");
            return false;
        }
        // The stand-in loads this very libvosk.so, so its JNI_OnLoad hands the
        // VM to the bridge the host drives.
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(&NativeEntry::updateNetwork), &info) || !info.dli_fname) return false;
        jstring library = env_->NewStringUTF(info.dli_fname);
        const bool loaded = callStatic(javanames::kGameActivity, "loadLibrary", "(Ljava/lang/String;)V", library);
        env_->DeleteLocalRef(library);
        return loaded;
    }

    bool surfaceCreated(int w, int h) { return callStatic(javanames::kRenderer, "onSurfaceCreated", "(II)V", w, h); }
    bool drawFrame() { return callStatic(javanames::kRenderer, "onDrawFrame", "()V"); }

private:
    template <class... A>
    bool callStatic(const char* className, const char* name, const char* sig, A... args) {
        jclass c = env_->FindClass(className);
        jmethodID m = c ? env_->GetStaticMethodID(c, name, sig) : nullptr;
        if (m) env_->CallStaticVoidMethod(c, m, args...);
        const bool ok = m && !env_->ExceptionCheck();
        if (env_->ExceptionCheck()) {
            env_->ExceptionDescribe();
            env_->ExceptionClear();
        }
        if (c) env_->DeleteLocalRef(c);
        if (!ok) std::fprintf(stderr, "vosk-host: Java call %s.%s failed\n", className, name);
        return ok;
    }

    JavaVM* vm_ = nullptr;
    JNIEnv* env_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) return 2;

    // Without --data the run gets a scratch folder of its own, removed however
    // the run ends.
    struct Scratch {
        std::string path;
        ~Scratch() { remove(); }
        void remove() {
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
    } scratch;
    if (o.data.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "vosk-host-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("vosk-host: mkdtemp");
            return 1;
        }
        o.data = scratch.path = pattern;
    }
    std::error_code ec;
    std::filesystem::create_directories(o.data, ec);

    // The engine's clock moves by one frame per frame, however fast the
    // machine runs them.
    engine::platform::ManualClock clock;
    engine::platform::setClock(&clock);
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

    JavaSide java;
    if (o.jvm && !java.start()) return 1;
    if (o.jvm) {
        if (!java.surfaceCreated(o.width, o.height)) return 1;
    } else {
        VOSK_RENDERER_NATIVE(nativeInit)(nullptr, nullptr, o.width, o.height);
    }

    auto* director = engine::Director::sharedDirector();
    const float dt = 1.0f / kFramesPerSecond;
    const engine::Scene* shown = nullptr;
    long frame = 0;
    for (; frame < o.frames && !director->hasEnded(); ++frame) {
        clock.advance(dt);
        director->mainLoop(dt);
        if (o.jvm) {
            if (!java.drawFrame()) return 1;
        } else {
            VOSK_RENDERER_NATIVE(UpdateNetwork)(nullptr, nullptr);
        }
        const engine::Scene* running = director->getRunningScene();
        if (running != shown) {
            shown = running;
            std::printf("frame %ld: running scene changed\n", frame + 1);
            if (running && o.dump) {
                std::string tree;
                dumpNode(running, 1, tree);
                std::fputs(tree.c_str(), stdout);
            }
            std::fflush(stdout);
        }
    }
    std::printf("vosk-host: ran %ld frames (%.2f s of engine time)%s\n", frame, frame * static_cast<double>(dt),
                director->hasEnded() ? ", the director ended" : "");
    engine::UserDefault::getInstance()->flush();
    scratch.remove();  // the JVM path below leaves without destructors
    if (o.jvm) {
        // The JVM is never torn down (as on a device, the process just ends);
        // leaving without the exit handlers also keeps a sanitized build's
        // leak check from stopping the JVM's threads.
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}
