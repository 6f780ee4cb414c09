#pragma once

#include "engine/Callbacks.h"
#include "engine/Layer.h"
#include "ui/BubbleFrame.h"
#include "ui/BubbleStyles.h"

// The side on which a tab joins its panel: 0 bottom, 1 top, 2 right, 3 left;
// any other value gives a closed frame.
using TabSide = int;

// The tab button of the tabbed screens (the match list, the options screen):
// a bubble's frame around a content node, open on the joining side (reverse
// corners there, and the interior filling the border strip instead of an
// edge line), that looks pressed while a finger rests on it and calls back
// on a tap. Which tab is the current one is the screen's business.
//
// Layout as a bubble's without a speech corner (frame at z 1, content at z 3,
// sizes taken when the tab is built). Anchored at the corner away from the
// panel's far side: side 0 at (0, 0), 1 and 3 at (0, 1), 2 at (1, 1); a closed
// frame at its centre.
//
// Touches: one targeted entry at the touch priority given (the lobby uses
// -41), swallowing the touches it claims: those that begin on the content
// node; the frame border around it is left to the handlers behind. Pressed
// exactly while the finger is on the content; lifted there, the tab calls
// back with itself (no sound). Back key: not taken.
//
// The callback target is not retained: it is the tab's owner. Destroying a
// tab drops the textures that nothing uses any more.
class Tab : public engine::Layer {
public:
    // Null when the content is null or already has a parent.
    static Tab* create(BubbleStyle style, BubbleStyle selectedStyle, TabSide side, engine::Node* content,
                       int touchPriority, engine::Node* target, engine::SEL_CallFuncO selector);

    ~Tab() override;

    virtual bool initWithStyle(BubbleStyle style, BubbleStyle selectedStyle, TabSide side, engine::Node* content,
                               int touchPriority, engine::Node* target, engine::SEL_CallFuncO selector);

    engine::Node* getCenterNode() const { return content_; }
    // As Bubble::setCenterNode: the frame keeps its size.
    void setCenterNode(engine::Node* node);
    const engine::Size& getCenterSize() const { return centerSize_; }
    float getBorderThickness() const { return borderWidth_; }
    TabSide getTabSide() const { return side_; }

    // The frame; the content keeps its own visibility.
    void setTabVisible(bool visible);

    // The pressed look: the frame takes the selected style's pictures.
    void setSelected(bool selected);
    bool getSelected() const { return selected_; }

    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;

private:
    Tab() = default;
    bool onContent(const engine::Touch* touch) const;
    // The two corners drawn with the reverse-corner picture, and the part
    // that fills the joining side's border strip; null for a closed frame.
    void joiningParts(engine::Sprite*& first, engine::Sprite*& second, engine::Sprite*& fill) const;

    engine::Node* target_ = nullptr;  // not retained
    engine::SEL_CallFuncO selector_ = nullptr;
    BubbleStyle style_ = 0;
    BubbleStyle selectedStyle_ = 0;
    TabSide side_ = 0;
    engine::Size centerSize_;
    engine::Node* content_ = nullptr;  // children
    // The joining side's edge is an interior part.
    BubbleFrame frame_;
    float borderWidth_ = 0;
    float borderHeight_ = 0;
    bool selected_ = false;
};
