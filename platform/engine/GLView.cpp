/*
 * Holds the mapping between frame pixels and design points, and keeps track of the touches that
 * are down. Setting the frame or the design size recomputes the scales and the viewport, which the
 * touch, visible-area and scissor conversions then read. Touches in pixels are converted first,
 * touches in points skip that step, and both end in one routine that pairs downs with later moves,
 * ups and cancels by id. The shape calls reduce to renderer lines or one filled polygon, using the
 * view's current blend.
 */
#include "GLView.h"

#include <algorithm>

#include "Director.h"
#include "Platform.h"
#include "Renderer.h"

namespace engine {

GLView* GLView::sharedOpenGLView() {
    static GLView* view = new GLView();  // lives as long as the process
    return view;
}

GLView* GLView::create() {
    // The new view is handed to autorelease, so a caller that wants to keep it takes its own
    // reference.
    auto* view = new GLView();
    view->autorelease();
    return view;
}

void GLView::setFrameSize(float width, float height) {
    frameSize_ = {width, height};
    // Until a design size is known the first frame size serves as one, giving a scale of 1. Later
    // frame changes keep the design size and only rescale it.
    if (designSize_.width == 0 || designSize_.height == 0) designSize_ = frameSize_;
    updateScale();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // A rejected call leaves the old size and the old policy both in place, since the policy is
    // stored only after this check.
    if (width <= 0 || height <= 0) {
        platform::log(platform::LogLevel::Warn, "GLView", "design resolution must be positive; ignored");
        return;
    }
    designSize_ = {width, height};
    policy_ = policy;
    updateScale();
}

// Both setters end here, so scales and viewport stay in step with the sizes. With an 800 x 400
// frame and a 200 x 200 design the ratios are 4 and 2: show-all takes 2 and centres 400 x 400
// pixels at (200, 0), no-border takes 4 and puts 800 x 800 at (0, -200), and exact-fit keeps 4 and
// 2.
void GLView::updateScale() {
    if (designSize_.width <= 0 || designSize_.height <= 0) return;
    scaleX_ = frameSize_.width / designSize_.width;
    scaleY_ = frameSize_.height / designSize_.height;
    if (policy_ == kResolutionNoBorder) scaleX_ = scaleY_ = std::max(scaleX_, scaleY_);
    if (policy_ == kResolutionShowAll) scaleX_ = scaleY_ = std::min(scaleX_, scaleY_);
    float w = designSize_.width * scaleX_, h = designSize_.height * scaleY_;
    viewPort_ = {(frameSize_.width - w) / 2, (frameSize_.height - h) / 2, w, h};
}

// Only no-border crops the design area. At scale 4 in an 800 x 400 frame, a 200 x 200 design shows
// 200 x 100 points, starting at (0, 50). A scale of 0, from an empty frame, returns the whole
// design size instead of dividing by it.
Size GLView::getVisibleSize() const {
    if (policy_ != kResolutionNoBorder || scaleX_ <= 0) return designSize_;
    return {frameSize_.width / scaleX_, frameSize_.height / scaleY_};
}

Point GLView::getVisibleOrigin() const {
    if (policy_ != kResolutionNoBorder || scaleX_ <= 0) return {};
    Size visible = getVisibleSize();
    return {(designSize_.width - visible.width) / 2, (designSize_.height - visible.height) / 2};
}

// The factor lives in the shared director, so it is the same for every view and reset() leaves it
// alone.
float GLView::getContentScaleFactor() const { return Director::sharedDirector()->getContentScaleFactor(); }

void GLView::setContentScaleFactor(float scale) { Director::sharedDirector()->setContentScaleFactor(scale); }

Point GLView::frameToDesign(const Point& framePixel) const {
    if (scaleX_ <= 0 || scaleY_ <= 0) return {};
    // viewPort_ is measured from the bottom; the frame's y from the top.
    float x = (framePixel.x - viewPort_.origin.x) / scaleX_;
    // The centred viewport has equal margins above and below, so its bottom offset also serves
    // from the top. With show-all at scale 2 and offset (200, 0) on a 200-point-high design, pixel
    // (300, 100) becomes (50, 150). Pixels in the borders give points outside the design area;
    // nothing is clamped.
    float yFromTop = (framePixel.y - viewPort_.origin.y) / scaleY_;
    return {x, designSize_.height - yFromTop};
}

Point GLView::designToFrame(const Point& designPoint) const {
    return {designPoint.x * scaleX_ + viewPort_.origin.x,
            (designSize_.height - designPoint.y) * scaleY_ + viewPort_.origin.y};
}

void GLView::handleTouchesBegin(int count, const int ids[], const float xs[], const float ys[]) {
    // The three arrays must hold count entries. Touches are dispatched one by one in array order,
    // so a handler never gets two in one call.
    for (int i = 0; i < count; ++i) handle(Phase::Down, ids[i], frameToDesign({xs[i], ys[i]}));
}

void GLView::handleTouchesMove(int count, const int ids[], const float xs[], const float ys[]) {
    for (int i = 0; i < count; ++i) handle(Phase::Move, ids[i], frameToDesign({xs[i], ys[i]}));
}

void GLView::handleTouchesEnd(int count, const int ids[], const float xs[], const float ys[]) {
    for (int i = 0; i < count; ++i) handle(Phase::Up, ids[i], frameToDesign({xs[i], ys[i]}));
}

void GLView::handleTouchesCancel(int count, const int ids[], const float xs[], const float ys[]) {
    for (int i = 0; i < count; ++i) handle(Phase::Cancel, ids[i], frameToDesign({xs[i], ys[i]}));
}

void GLView::touchDown(int id, const Point& p) { handle(Phase::Down, id, p); }
void GLView::touchMove(int id, const Point& p) { handle(Phase::Move, id, p); }
void GLView::touchUp(int id, const Point& p) { handle(Phase::Up, id, p); }
void GLView::touchCancel(int id, const Point& p) { handle(Phase::Cancel, id, p); }

void GLView::handle(Phase phase, int id, const Point& designPoint) {
    TouchDispatcher* dispatcher = Director::sharedDirector()->getTouchDispatcher();
    auto it = touches_.find(id);
    if (phase == Phase::Down) {
        if (it != touches_.end()) {
            platform::log(platform::LogLevel::Warn, "GLView", "touch down for an id already down; ignored");
            return;
        }
        RefPtr<Touch> touch(new Touch(id, designPoint));
        touch->release();  // the RefPtr holds the only reference
        // Stored before the dispatch, so a handler already finds this touch among the active ones.
        touches_[id] = touch;
        dispatcher->touchesBegan({touch.get()}, Event::shared());
        return;
    }
    if (it == touches_.end()) return;  // not down: nothing to report
    // This second reference keeps the touch alive through the dispatch, after the erase below or
    // if a handler calls reset(). The same Touch object serves from down to up, with only its
    // position updated.
    RefPtr<Touch> touch = it->second;
    touch->setTouchInfo(id, designPoint);
    if (phase == Phase::Move) {
        dispatcher->touchesMoved({touch.get()}, Event::shared());
        return;
    }
    // Erased before the handlers run, so they see the touch as gone and the id is free for a new
    // down.
    touches_.erase(id);
    if (phase == Phase::Up) dispatcher->touchesEnded({touch.get()}, Event::shared());
    else dispatcher->touchesCancelled({touch.get()}, Event::shared());
}

bool GLView::handleBackKey() { return Director::sharedDirector()->getTouchDispatcher()->dispatchKeyBackClicked(); }

void GLView::reset() {
    // A design size of 0 lets the next setFrameSize choose it again.
    frameSize_ = designSize_ = {};
    policy_ = kResolutionShowAll;
    scaleX_ = scaleY_ = 1;
    viewPort_ = {};
    // Dropped without a cancel to the dispatcher; a later move or up for these ids is then
    // ignored.
    touches_.clear();
    scissorEnabled_ = false;
    scissorBox_ = {};
    drawColor_ = {};
    lineWidth_ = 1.0f;
    blendFunc_ = BlendFunc::alpha();
}

// --- scissor test ---

void GLView::setScissorInPoints(float x, float y, float width, float height) {
    // Both spaces start at the bottom left, so y is not flipped. The box is stored in pixels and
    // does not follow a later change of scale.
    scissorBox_ = {x * scaleX_ + viewPort_.origin.x, y * scaleY_ + viewPort_.origin.y, width * scaleX_,
                   height * scaleY_};
}

Rect GLView::getScissorRect() const {
    if (scaleX_ <= 0 || scaleY_ <= 0) return {};
    return {(scissorBox_.origin.x - viewPort_.origin.x) / scaleX_,
            (scissorBox_.origin.y - viewPort_.origin.y) / scaleY_, scissorBox_.size.width / scaleX_,
            scissorBox_.size.height / scaleY_};
}

// --- immediate drawing ---

void GLView::drawLine(Renderer& renderer, const AffineTransform& nodeToWorld, const Point& from,
                      const Point& to) const {
    renderer.drawLine(nodeToWorld, from, to, drawColor_, lineWidth_, blendFunc_);
}

void GLView::drawPoly(Renderer& renderer, const AffineTransform& nodeToWorld, const std::vector<Point>& points,
                      bool closed) const {
    // Starting at 1 makes zero or one point draw nothing; n points give n - 1 separate lines.
    for (std::size_t i = 1; i < points.size(); ++i) drawLine(renderer, nodeToWorld, points[i - 1], points[i]);
    // With two points the closing line would only retrace the first.
    if (closed && points.size() > 2) drawLine(renderer, nodeToWorld, points.back(), points.front());
}

void GLView::drawSolidPoly(Renderer& renderer, const AffineTransform& nodeToWorld, const std::vector<Point>& points,
                           const Color4F& fill) const {
    if (points.size() >= 3) renderer.drawSolidPolygon(nodeToWorld, points, fill, blendFunc_);
}

void GLView::drawRect(Renderer& renderer, const AffineTransform& nodeToWorld, const Point& origin,
                      const Point& destination) const {
    // The arguments are opposite corners, not a corner and a size. The corners are listed around
    // the edge, as any other order would draw diagonals.
    drawPoly(renderer, nodeToWorld, {origin, {destination.x, origin.y}, destination, {origin.x, destination.y}}, true);
}

void GLView::drawSolidRect(Renderer& renderer, const AffineTransform& nodeToWorld, const Point& origin,
                           const Point& destination, const Color4F& fill) const {
    drawSolidPoly(renderer, nodeToWorld, {origin, {destination.x, origin.y}, destination, {origin.x, destination.y}},
                  fill);
}

}  // namespace engine
