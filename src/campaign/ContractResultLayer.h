#pragma once

#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Layer.h"
#include "ui/ListScroller.h"
#include "ui/PressTracker.h"

namespace RT {
class Hashtable;
}
namespace engine {
class Sprite;
}
class Contract;
class SentOperation;

// The outcome of a contract the server resolved at once: its picture on the
// left and, on the right, a scrolling column with the contract, the result
// text, the rewards, the plate of the brigade that went and a "Complete"
// button. Made hidden by the campaign map, shown when its refresh is done.
class ContractResultLayer : public engine::Layer {
public:
    static constexpr int kCompleteButtonTag = 13056;
    static constexpr int kTouchPriority = -60;
    static constexpr int kColumnZ = 15;

    // What a start answer that resolved the contract says (missing or
    // mistyped values read as their defaults).
    struct Answer {
        std::string picture;
        std::string text;
        int silver = 0;
        int favour[6] = {0, 0, 0, 0, 0, 0};  // by nation, 1 to 5
        int playerXP = 0;
        int brigadeXP = 0;
        int brigadeXPTarget = 0;
        int brigadeId = 0;
        int lodestones = 0;
    };
    static Answer readAnswer(const RT::Hashtable* parameters);

    static ContractResultLayer* create(const Contract& contract, SentOperation* operation);
    bool init(const Contract& contract, const Answer& answer);
    ~ContractResultLayer() override;

    // Builds each brigade plate again from the profile, the one that gained
    // experience with its "+n XP".
    void updateAllBrigadeUnderlays();
    void OnBrigadeSummaryClosed(engine::Ref* object);

    void addNodeLeftForScroll(engine::Node* node, engine::Point& point, float gapBefore, float gapAfter, float indent);
    void addNodeCenterForScroll(float centreX, engine::Node* node, engine::Point& point, float gapBefore,
                                float gapAfter);

    const std::vector<engine::Node*>& getScrollItems() const { return items_; }
    const std::vector<engine::Node*>& getBrigadePlates() const { return plates_; }
    const engine::Rect& getTouchArea() const { return touchArea_; }
    bool isPictureMissing() const { return pictureMissing_; }
    const ListScroller& scroller() const { return scroller_; }

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;
    bool keyBackClicked() override;

private:
    ContractResultLayer();
    void glideTick(float dt);
    engine::Node* buttonUnder(engine::Touch* touch) const;
    void unhighlightAllButtons();

    float ui_ = 1;
    std::vector<engine::Node*> items_;
    std::vector<engine::Node*> plates_;
    std::vector<int> brigadeIds_;
    engine::Rect touchArea_;
    engine::Point plateCursor_;
    int brigadeXPTarget_ = 0;
    int brigadeXP_ = 0;
    bool pictureMissing_ = false;
    ListScroller scroller_;
    PressTracker presses_;
};
