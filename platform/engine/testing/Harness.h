#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/GLView.h"
#include "engine/Geometry.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Platform.h"
#include "engine/RecordingRenderer.h"
#include "engine/Scene.h"
#include "engine/SoftwareRenderer.h"

namespace engine {
class EditBox;
}

namespace engine::testing {

struct HarnessOptions {
    Size frameSize{1024, 768};
    Size designSize{1024, 768};
    ResolutionPolicy policy = kResolutionNoBorder;
    std::uint64_t seed = 1;
    double startWallSeconds = 1'700'000'000.0;
    // Asset search roots for FileUtils, in order.
    std::vector<std::string> assetRoots{};
    // The writable folder; empty keeps FileUtils' default. The key-value store
    // is in memory either way.
    std::string writablePath{};
    // Paints into render textures with the harness's software renderer from
    // the start, so render textures filled while a screen is built hold their
    // pixels and snapshots show what a player would see. The frames stepped
    // are not painted: a snapshot paints the frame it is asked for. Off: the
    // null renderer, render textures stay empty.
    bool softwareRenderer = false;
};

struct LogLine {
    platform::LogLevel level;
    std::string tag;
    std::string text;
};

// A headless engine for one test: a clean director with a frame and design
// size, a manual clock, a seeded random source, the log captured, an
// in-memory key-value store, the asset roots given, a clean notification
// centre, a silent audio engine and empty texture, sprite-frame and
// animation caches. Frames are stepped by hand; touches and the back key are injected;
// nodes are found by tag path; the running scene can be dumped as text.
// Everything is put back when the harness goes away. One at a time.
//
// Set VOSK_TEST_LOG=1 to also see the log lines on standard error.
class Harness {
public:
    static constexpr float kFrame = 1.0f / 60;

    explicit Harness(HarnessOptions options = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    Director& director() { return *Director::sharedDirector(); }
    GLView& view() { return *GLView::sharedOpenGLView(); }
    platform::ManualClock& clock() { return clock_; }

    // Runs the scene (or replaces the running one) and steps one frame, so
    // the scene is on stage when this returns.
    void runScene(Scene* scene);
    Scene* runningScene() const { return Director::sharedDirector()->getRunningScene(); }

    // `frames` frames of dt each; the clock moves by dt before each.
    void step(int frames = 1, float dt = kFrame);
    // Whole frames of kFrame covering the time.
    void advance(double seconds);

    // Touches in GL design points (origin bottom left). Ids are handed out
    // by touchDown. No frame passes unless said.
    int touchDown(const Point& point);
    void touchMove(int id, const Point& point);
    void touchUp(int id, const Point& point);
    void touchCancel(int id, const Point& point);
    void tap(const Point& point);
    // Down at `from`, then `moves` moves towards `to` with `framesPerMove`
    // frames before each, then up at `to`.
    void drag(const Point& from, const Point& to, int moves = 4, int framesPerMove = 1);
    // Answers whether a handler took the key.
    bool backKey();

    // The node at the tag path under the root (default: the running scene),
    // or null.
    Node* find(std::initializer_list<int> tagPath, Node* root = nullptr) const;
    template <class T>
    T* find(std::initializer_list<int> tagPath, Node* root = nullptr) const {
        return dynamic_cast<T*>(find(tagPath, root));
    }
    // The first descendant with the tag, depth first.
    static Node* findByTag(Node* root, int tag);

    // One line per node, indented by depth: type name and Node::describe().
    // A transition also shows its incoming and outgoing scenes.
    std::string dump(const Node* root = nullptr) const;

    // --- drawing ---
    // Records every draw from now on (the director's renderer) until
    // stopRecording, which puts back the software renderer when the options
    // asked for it; the recorder keeps the last frame's draws.
    RecordingRenderer& startRecording();
    void stopRecording();
    RecordingRenderer* recording() { return recorder_.get(); }
    // The software renderer of the options, or null; it paints render
    // textures only, never a frame.
    SoftwareRenderer* painter() { return painter_.get(); }
    // Paints the running scene as it stands (no frame passes) with the
    // software renderer at the frame size; opaque, as the window shows it.
    Image snapshotImage();
    // The same written as a PNG file; false (logged) when it cannot be written.
    bool snapshot(const std::string& path);

    // --- text entry ---
    // Taps the box, types into its native field once it is open, and with
    // `pressReturn` closes it with the return key. False when the tap did not
    // open the field (the box is covered, disabled or has no field).
    bool typeText(EditBox* box, const std::string& text, bool pressReturn = false);
    // The return key in the open field; false when none is open.
    bool pressReturn();

    AudioEngine& audio() { return *AudioEngine::sharedEngine(); }

    const std::vector<LogLine>& log() const { return log_; }
    // Lines whose "tag: text" contains the piece.
    bool logContains(std::string_view piece) const { return logCount(piece) > 0; }
    std::size_t logCount(std::string_view piece) const;
    // Every line as "tag: text\n".
    std::string logText() const;
    void clearLog() { log_.clear(); }

private:
    void setUpServices(const HarnessOptions& options);
    void tearDownServices();

    platform::ManualClock clock_;
    platform::SeededRandom random_;
    std::vector<LogLine> log_;
    int nextTouchId_ = 1;
    bool echoLog_ = false;
    class RenderTexturesOnly;

    std::unique_ptr<RecordingRenderer> recorder_;
    std::unique_ptr<SoftwareRenderer> painter_;
    std::unique_ptr<RenderTexturesOnly> textures_;
};

}  // namespace engine::testing
