/*
 * Sets up the engine for one test at a time and drives it by hand. The constructor installs a log
 * sink, clock and random source owned by the harness, then resets the director, view and services;
 * the destructor undoes this so that nothing carries over. Time moves only through step(), which
 * advances the clock and runs the director's main loop, and the other frame helpers build on it.
 * Touches go to the view, while the remaining helpers look up nodes, swap renderers for recording
 * or snapshots, and search the captured log.
 */
#include "Harness.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/Animation.h"
#include "engine/EditBox.h"
#include "engine/FileUtils.h"
#include "engine/LabelTextureCache.h"
#include "engine/PlistCache.h"
#include "engine/NodeDump.h"
#include "engine/NotificationCenter.h"
#include "engine/Ref.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "engine/UserDefault.h"

namespace engine::testing {
namespace {

// Shared by all harnesses in the process; a second one alive at the same time only gets a message
// on stderr.
bool gHarnessAlive = false;

const char* levelName(platform::LogLevel level) {
    switch (level) {
        case platform::LogLevel::Debug: return "D";
        case platform::LogLevel::Info: return "I";
        case platform::LogLevel::Warn: return "W";
        case platform::LogLevel::Error: return "E";
    }
    return "?";
}

}  // namespace

// Hands the painter what goes into render textures and drops the frames:
// under the sanitizers, painting every frame stepped costs more than all
// else a flow does, and only snapshots look at a frame.
class Harness::RenderTexturesOnly final : public Renderer {
public:
    explicit RenderTexturesOnly(SoftwareRenderer& painter) : painter_(painter) {}

    // Like the other draw calls, it reaches the painter only between beginRenderTexture() and
    // endRenderTexture(); outside them it belongs to the frame and is dropped.
    void drawSolidRect(const AffineTransform& t, const Rect& rect, const Color4B& color) override {
        if (passes_ > 0) painter_.drawSolidRect(t, rect, color);
    }
    void drawTexturedQuad(const AffineTransform& t, const TexturedQuad& quad) override {
        if (passes_ > 0) painter_.drawTexturedQuad(t, quad);
    }
    void drawTexturedFan(const AffineTransform& t, const TexturedFan& fan) override {
        if (passes_ > 0) painter_.drawTexturedFan(t, fan);
    }
    void drawGradientRect(const AffineTransform& t, const Rect& rect, const Color4B& bottomLeft,
                          const Color4B& bottomRight, const Color4B& topLeft, const Color4B& topRight) override {
        if (passes_ > 0) painter_.drawGradientRect(t, rect, bottomLeft, bottomRight, topLeft, topRight);
    }
    void drawLine(const AffineTransform& t, const Point& from, const Point& to, const Color4F& color, float width,
                  const BlendFunc& blend) override {
        if (passes_ > 0) painter_.drawLine(t, from, to, color, width, blend);
    }
    void drawSolidPolygon(const AffineTransform& t, const std::vector<Point>& points, const Color4F& color,
                          const BlendFunc& blend) override {
        if (passes_ > 0) painter_.drawSolidPolygon(t, points, color, blend);
    }
    // No scissor: it clips the frame only.
    void beginRenderTexture(Texture2D* target) override {
        ++passes_;
        painter_.beginRenderTexture(target);
    }
    // Forwarded even outside a pass, since the call names its own target and cannot touch the
    // frame.
    void clearRenderTexture(Texture2D* target, const Color4F& color) override {
        painter_.clearRenderTexture(target, color);
    }
    void endRenderTexture() override {
        if (passes_ > 0) --passes_;
        painter_.endRenderTexture();
    }

private:
    SoftwareRenderer& painter_;
    // A depth rather than a flag, so that ending an inner pass leaves drawing on for the outer
    // one.
    int passes_ = 0;
};

Harness::Harness(HarnessOptions options) : clock_(options.startWallSeconds), random_(options.seed) {
    if (gHarnessAlive) std::fprintf(stderr, "engine::testing::Harness: only one harness at a time\n");
    gHarnessAlive = true;
    const char* echo = std::getenv("VOSK_TEST_LOG");
    // Unset, empty or anything starting with 0 keeps the echo off; lines are collected in log_
    // regardless.
    echoLog_ = echo && *echo && *echo != '0';
    platform::setLogLevel(platform::LogLevel::Debug);
    // Installed before the resets below, so their log lines are captured too. The sink holds this,
    // and the clock and random source are members, so the destructor has to detach all three.
    platform::setLogSink([this](platform::LogLevel level, std::string_view tag, std::string_view text) {
        log_.push_back({level, std::string(tag), std::string(text)});
        if (echoLog_)
            std::fprintf(stderr, "%s/%.*s: %.*s\n", levelName(level), static_cast<int>(tag.size()), tag.data(),
                         static_cast<int>(text.size()), text.data());
    });
    platform::setClock(&clock_);
    platform::setRandom(&random_);

    Director::resetForTests();
    GLView* view = GLView::sharedOpenGLView();
    view->reset();
    view->setFrameSize(options.frameSize.width, options.frameSize.height);
    view->setDesignResolutionSize(options.designSize.width, options.designSize.height, options.policy);
    director().setOpenGLView(view);
    director().startAnimation();
    // Runs before the renderer is chosen; without softwareRenderer, textures_ stays null and no
    // renderer is set here.
    setUpServices(options);
    if (options.softwareRenderer) {
        painter_ = std::make_unique<SoftwareRenderer>();
        textures_ = std::make_unique<RenderTexturesOnly>(*painter_);
        director().setRenderer(textures_.get());
    }
}

Harness::~Harness() {
    // The director goes first, so that the stage is taken down while the services still stand. The
    // pool is drained after the services, and the clock, random source and log sink are detached
    // last, so that objects destroyed on the way still have them.
    Director::resetForTests();
    GLView::sharedOpenGLView()->reset();
    tearDownServices();
    AutoreleasePool::current().drain();
    platform::setClock(nullptr);
    platform::setRandom(nullptr);
    platform::setLogSink({});
    gHarnessAlive = false;
}

void Harness::setUpServices(const HarnessOptions& options) {
    // Keeps a test from reading or overwriting real settings on the disk.
    UserDefault::getInstance()->setInMemory();
    FileUtils* files = FileUtils::getInstance();
    files->reset();
    files->setSearchPaths(options.assetRoots);
    // Entries cached by an earlier test may come from other asset roots.
    PlistCache::sharedPlistCache()->removeAll();
    LabelTextureCache::sharedLabelTextureCache()->removeAll();
    if (!options.writablePath.empty()) files->setWritablePath(options.writablePath);
    NotificationCenter::getInstance()->reset();
    AudioEngine::sharedEngine()->reset();
    TextureCache::sharedTextureCache()->resetForTests();
}

void Harness::tearDownServices() {
    NotificationCenter::getInstance()->reset();
    AudioEngine::sharedEngine()->reset();
    AnimationCache::sharedAnimationCache()->removeAllAnimations();
    SpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
    TextureCache::sharedTextureCache()->resetForTests();
    // Puts back the default in case a test had switched native fields off.
    EditBox::setNativeFieldsAvailable(true);
    FileUtils::getInstance()->reset();
    PlistCache::sharedPlistCache()->removeAll();
    LabelTextureCache::sharedLabelTextureCache()->removeAll();
    UserDefault::getInstance()->setInMemory();  // the next test starts empty
}

// --- frames ---

void Harness::runScene(Scene* scene) {
    // runWithScene() is for a director with nothing on stage; once a scene runs or waits on the
    // stack, the new one has to replace it.
    if (director().getRunningScene() || director().getSceneStackSize() > 0) director().replaceScene(scene);
    else director().runWithScene(scene);
    // A scene change takes effect at a frame, so one is stepped before the caller looks at the
    // scene.
    step(1);
}

void Harness::step(int frames, float dt) {
    for (int i = 0; i < frames; ++i) {
        // The clock moves first, so code that reads the time during the frame sees the time at the
        // frame's end.
        clock_.advance(dt);
        director().mainLoop(dt);
    }
}

void Harness::advance(double seconds) {
    if (seconds <= 0) return;
    // Rounds up so that at least the asked time passes. The small subtraction absorbs
    // floating-point error: a quotient of 30.0000001 gives 30 frames, not 31, while 30.5 still
    // gives 31.
    step(static_cast<int>(std::ceil(seconds / kFrame - 1e-6)));
}

// --- input ---

int Harness::touchDown(const Point& point) {
    // Each touch gets a new id, which the caller passes on to move, lift or cancel that same
    // finger.
    int id = nextTouchId_++;
    view().touchDown(id, point);
    return id;
}

void Harness::touchMove(int id, const Point& point) { view().touchMove(id, point); }

void Harness::touchUp(int id, const Point& point) { view().touchUp(id, point); }

void Harness::touchCancel(int id, const Point& point) { view().touchCancel(id, point); }

// Press and lift happen with no frame between them.
void Harness::tap(const Point& point) {
    int id = touchDown(point);
    touchUp(id, point);
}

// The moves are evenly spaced, each after framesPerMove frames. With 4 moves from x = 0 to x = 100
// the finger goes to 25, 50, 75 and 100, and is lifted at the end with no further frame. With 0
// moves it is pressed at one point and lifted at the other.
void Harness::drag(const Point& from, const Point& to, int moves, int framesPerMove) {
    int id = touchDown(from);
    for (int i = 1; i <= moves; ++i) {
        step(framesPerMove);
        float f = static_cast<float>(i) / static_cast<float>(moves);
        touchMove(id, from + (to - from) * f);
    }
    touchUp(id, to);
}

bool Harness::backKey() { return view().handleBackKey(); }

// --- the tree ---

Node* Harness::find(std::initializer_list<int> tagPath, Node* root) const {
    // Each tag is looked up among the direct children of the node before it. An empty path returns
    // the starting node, and a missing step returns null.
    Node* node = root ? root : runningScene();
    for (int tag : tagPath) {
        if (!node) return nullptr;
        node = node->getChildByTag(tag);
    }
    return node;
}

// Searches depth first: a child's whole subtree comes before its next sibling, and the first match
// wins. The root's own tag is not tested.
Node* Harness::findByTag(Node* root, int tag) {
    if (!root) return nullptr;
    for (Node* child : root->getChildren()) {
        if (child->getTag() == tag) return child;
        if (Node* found = findByTag(child, tag)) return found;
    }
    return nullptr;
}

std::string Harness::dump(const Node* root) const {
    const Node* start = root ? root : runningScene();
    if (!start) return "(no running scene)\n";
    return dumpTree(start);
}

// --- drawing ---

RecordingRenderer& Harness::startRecording() {
    // One recorder is made on first use and kept, so the returned reference stays good across
    // later recordings.
    if (!recorder_) recorder_ = std::make_unique<RecordingRenderer>();
    director().setRenderer(recorder_.get());
    return *recorder_;
}

void Harness::stopRecording() {
    // Does nothing when another renderer has been set since. Without the software renderer,
    // textures_ is null and the director is left with none.
    if (recorder_ && director().getRenderer() == recorder_.get()) director().setRenderer(textures_.get());
}

// Paints the running scene once into a painter of its own, without stepping a frame or moving the
// clock.
Image Harness::snapshotImage() {
    SoftwareRenderer painter;
    // Render textures drawn into meanwhile go through the painter too.
    Renderer* previous = director().getRenderer();
    director().setRenderer(&painter);
    painter.beginFrame(director().getWinSize());
    if (Scene* scene = runningScene()) scene->visit(painter);
    painter.endFrame();
    // The painter is local, so the director must not keep pointing to it after the return.
    director().setRenderer(previous == &painter ? nullptr : previous);
    // The window shows no alpha.
    Image image = painter.frame();
    // Pixels are four bytes each with alpha last, so bytes 3, 7, 11 and so on become opaque.
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    return image;
}

bool Harness::snapshot(const std::string& path) {
    Image image = snapshotImage();
    std::string why;
    if (image.writePng(path, &why)) return true;
    platform::logf(platform::LogLevel::Error, "Harness", "cannot write the snapshot %s: %s", path.c_str(), why.c_str());
    return false;
}

// --- text entry ---

bool Harness::typeText(EditBox* box, const std::string& text, bool pressReturnKey) {
    if (!box || !box->getNativeField()) return false;
    Node* parent = box->getParent();
    Rect bounds = box->boundingBox();
    Point centre{bounds.midX(), bounds.midY()};
    // The bounding box is in the parent's coordinates, whereas touches are in world coordinates; a
    // box without a parent needs no conversion.
    tap(parent ? parent->convertToWorldSpace(centre) : centre);
    // Typing depends on the tap having opened the keyboard, so a box that the touch does not reach
    // makes this false, with nothing typed.
    if (!box->isKeyboardOpen()) return false;
    box->getNativeField()->type(text);
    if (pressReturnKey) box->getNativeField()->pressReturn();
    return true;
}

// Acts on whichever field has the focus, so no box is needed; false when none has.
bool Harness::pressReturn() {
    NativeTextField* field = NativeTextField::focused();
    if (!field) return false;
    field->pressReturn();
    return true;
}

// --- the log ---

std::size_t Harness::logCount(std::string_view piece) const {
    std::size_t n = 0;
    for (const LogLine& line : log_)
        if ((line.tag + ": " + line.text).find(piece) != std::string::npos) ++n;
    return n;
}

std::string Harness::logText() const {
    std::string out;
    for (const LogLine& line : log_) out += line.tag + ": " + line.text + "\n";
    return out;
}

}  // namespace engine::testing
