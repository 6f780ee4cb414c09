#pragma once

#include <map>
#include <vector>

#include "Geometry.h"
#include "Ref.h"
#include "Touch.h"

namespace engine {

// How the design resolution fills the frame (the values of the engine's API).
enum ResolutionPolicy {
    // Each axis scaled on its own to fill the frame exactly.
    kResolutionExactFit = 0,
    // One scale, the larger of the two ratios, centred: fills the frame and
    // cuts off what overflows.
    kResolutionNoBorder = 1,
    // One scale, the smaller of the two ratios, centred: all of the design
    // area shows, with borders.
    kResolutionShowAll = 2,
};

// The window the engine draws into: the frame (pixels), the design
// resolution (points, the director's window size) and the mapping between
// them. It turns the platform's touches (frame pixels, origin top left) into
// Touch objects in design points and hands them to the touch dispatcher.
class GLView : public Ref {
public:
    // The view of the process, created on first use; the director has it
    // once setOpenGLView is called.
    static GLView* sharedOpenGLView();
    static GLView* create();

    void setFrameSize(float width, float height);
    Size getFrameSize() const { return frameSize_; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    void setDesignResolutionSize(float width, float height, int policy) {
        setDesignResolutionSize(width, height, static_cast<ResolutionPolicy>(policy));
    }
    Size getDesignResolutionSize() const { return designSize_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Where the design area lands in the frame, in pixels (origin bottom left).
    const Rect& getViewPortRect() const { return viewPort_; }
    // The part of the design area that shows, in design points.
    Size getVisibleSize() const;
    Point getVisibleOrigin() const;
    // The director's content scale factor.
    float getContentScaleFactor() const;
    void setContentScaleFactor(float scale);

    // A frame pixel (origin top left) as a GL design point (origin bottom left).
    Point frameToDesign(const Point& framePixel) const;
    Point designToFrame(const Point& designPoint) const;

    // The platform's touches, in frame pixels with the origin top left.
    void handleTouchesBegin(int count, const int ids[], const float xs[], const float ys[]);
    void handleTouchesMove(int count, const int ids[], const float xs[], const float ys[]);
    void handleTouchesEnd(int count, const int ids[], const float xs[], const float ys[]);
    void handleTouchesCancel(int count, const int ids[], const float xs[], const float ys[]);
    // One touch in GL design points (what the test harness uses).
    void touchDown(int id, const Point& designPoint);
    void touchMove(int id, const Point& designPoint);
    void touchUp(int id, const Point& designPoint);
    void touchCancel(int id, const Point& designPoint);
    // The hardware back key; answers whether a handler took it.
    bool handleBackKey();
    // Touches currently down.
    std::size_t activeTouchCount() const { return touches_.size(); }

    // Back to a 0 x 0 frame and design, policy show-all, no touches down.
    void reset();

private:
    enum class Phase { Down, Move, Up, Cancel };
    void updateScale();
    void handle(Phase phase, int id, const Point& designPoint);

    Size frameSize_;
    Size designSize_;
    ResolutionPolicy policy_ = kResolutionShowAll;
    float scaleX_ = 1, scaleY_ = 1;
    Rect viewPort_;
    std::map<int, RefPtr<Touch>> touches_;
};

}  // namespace engine
