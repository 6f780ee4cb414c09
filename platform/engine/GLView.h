#pragma once

#include <map>
#include <vector>

#include "BlendFunc.h"
#include "Color.h"
#include "Geometry.h"
#include "Ref.h"
#include "Touch.h"

namespace engine {

class Renderer;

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

    // --- scissor test ---
    // The GL state: a box in frame pixels from the bottom left, and whether
    // the test is on. Renderers clip every draw to the box while it is on.
    void enableScissorTest() { scissorEnabled_ = true; }
    void disableScissorTest() { scissorEnabled_ = false; }
    bool isScissorTestEnabled() const { return scissorEnabled_; }
    void setScissorBox(const Rect& framePixels) { scissorBox_ = framePixels; }
    const Rect& getScissorBox() const { return scissorBox_; }
    // The same in design points, through the fit policy's scale and offset.
    void setScissorInPoints(float x, float y, float width, float height);
    bool isScissorEnabled() const { return scissorEnabled_; }
    Rect getScissorRect() const;

    // --- immediate drawing ---
    // Lines and polygons drawn at once through a renderer, in the space of
    // the node whose transform is given (a node's draw passes its own), in
    // the current draw colour and blend; line widths are in pixels.
    void setDrawColor4F(const Color4F& color) { drawColor_ = color; }
    void setDrawColor4B(const Color4B& color) { drawColor_ = Color4F::from(color); }
    const Color4F& getDrawColor() const { return drawColor_; }
    void setLineWidth(float width) { lineWidth_ = width > 0 ? width : 1.0f; }
    float getLineWidth() const { return lineWidth_; }
    void setBlendFunc(const BlendFunc& blend) { blendFunc_ = blend; }
    const BlendFunc& getBlendFunc() const { return blendFunc_; }
    void drawLine(Renderer& renderer, const AffineTransform& nodeToWorld, const Point& from, const Point& to) const;
    // The outline, closed back to the first point when asked.
    void drawPoly(Renderer& renderer, const AffineTransform& nodeToWorld, const std::vector<Point>& points,
                  bool closed) const;
    void drawSolidPoly(Renderer& renderer, const AffineTransform& nodeToWorld, const std::vector<Point>& points,
                       const Color4F& fill) const;
    void drawRect(Renderer& renderer, const AffineTransform& nodeToWorld, const Point& origin,
                  const Point& destination) const;
    void drawSolidRect(Renderer& renderer, const AffineTransform& nodeToWorld, const Point& origin,
                       const Point& destination, const Color4F& fill) const;

    // Back to a 0 x 0 frame and design, policy show-all, no touches down,
    // the scissor test off, white lines one pixel wide, the usual alpha blend.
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
    bool scissorEnabled_ = false;
    Rect scissorBox_;
    Color4F drawColor_;
    float lineWidth_ = 1.0f;
    BlendFunc blendFunc_;
};

}  // namespace engine
