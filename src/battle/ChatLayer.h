#pragma once

#include <string>
#include <vector>

#include "battle/model/MatchTable.h"
#include "ui/ClippingLayer.h"
#include "ui/ListScroller.h"

namespace engine {
class LayerGradient;
}
class BattleScene;

// The match chat inside the tactical menu: a clipped column of message rows,
// oldest at the top, that the player drags. A run of messages from one side
// shows its sender's banner and name once; the player's own messages stand
// at the right. Rows follow "ChatUpdatedSuccess" (the battle's latest fetch),
// and showing them marks the match's messages read.
class ChatLayer : public ClippingLayer {
public:
    static constexpr int kTouchPriority = -1002;
    static constexpr std::size_t kMaxTextBytes = 999;
    // Row tags: a row with its header, and one without.
    static constexpr int kHeaderRowTag = 1;
    static constexpr int kPlainRowTag = 0;
    // Children of a header row.
    static constexpr int kHeaderLabelTag = 123;
    static constexpr int kBubbleTag = 456;
    static constexpr int kTimeLabelTag = 789;

    // Null when the init fails. The battle is not retained: the menu that
    // holds the view lives over it.
    static ChatLayer* create(const engine::Size& size, BattleScene* battle);
    ~ChatLayer() override;

    using ClippingLayer::initWithClippingSize;
    bool initWithClippingSize(const engine::Size& size, BattleScene* battle);

    // Rows for the messages (newest first, as the battle keeps them): the
    // whole chat, or the delta of a fetch appended under the last row.
    void updateChat(const std::vector<ChatMessage>& messages);
    void ChatUpdatedSuccess(engine::Ref* sender);
    void addChatMessage(int sender, const std::string& text, int age, long fetchTime, bool showHeader);

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;
    void UpdateScrollingButtons(float dt);

    const std::vector<engine::Node*>& getRows() const { return scroller_.items(); }
    engine::LayerGradient* getBackground() const { return background_; }
    const ListScroller& getScroller() const { return scroller_; }
    int getLastSender() const { return lastSender_; }

private:
    ChatLayer();

    float scale_ = 1;
    engine::Size size_;
    BattleScene* battle_ = nullptr;
    engine::LayerGradient* background_ = nullptr;
    engine::Point nextRowPosition_;
    int lastSender_ = -1;
    ListScroller scroller_;
};
