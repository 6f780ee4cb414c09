#pragma once

#include <vector>

#include "ui/ListScroller.h"
#include "ui/ClippingLayer.h"

namespace engine {
class Array;
class Sprite;
}  // namespace engine
class CodexMenuLayer;

// A codex article laid out from a list of entries, each a dictionary whose
// "Type" says what comes next down the column: a picture, a paragraph, a
// brigade, unit or character section, or two nodes side by side. It scrolls
// vertically; a tap on a picture opens it full size.
class CodexMenuArticleLayer : public ClippingLayer {
public:
    static constexpr const char* kSampleFile = "CodexSampleArticle.plist";

    // The article of our sample entries; null when the file cannot be read.
    static CodexMenuArticleLayer* createSample(const engine::Size& size, int category = 0);
    // Takes the unit list's place in the codex, below its top bar; the list
    // stays behind it, hidden and deaf, since both take the same touches.
    void placeInCodex(CodexMenuLayer* codex);
    // Null on failure. The category is handed on to the full-size view.
    static CodexMenuArticleLayer* create(const engine::Size& size, engine::Array* entries, int category);
    ~CodexMenuArticleLayer() override;
    bool init(const engine::Size& size, engine::Array* entries, int category);

    // Lowers the point by `offset`, puts the node there (its anchor kept),
    // adds it to what scrolls and lowers the point past it and `gap`.
    void AddNodeToScroll(engine::Node* node, engine::Point& position, float offset, float gap);
    void OnArticleExpandedOpen(engine::Ref* object);
    void OnArticleExpandedClose(engine::Ref* object);
    void expandImage();

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;
    void glideTick(float dt);

    const std::vector<engine::Node*>& getItems() const { return scroller_.items(); }
    const std::vector<engine::Node*>& getPictures() const { return pictures_; }
    int getCategory() const { return category_; }

private:
    CodexMenuArticleLayer();
    void addPictures(engine::Array* images);
    int touchPriority() const;

    float s_ = 1;
    engine::Size size_;
    int category_ = 0;
    std::vector<engine::Node*> pictures_;  // retained
    engine::Node* tapped_ = nullptr;
    ListScroller scroller_;
};
