/*
 * Shows a match's chat as a scrolling column of rows, the newest at the bottom. Opening the layer
 * passes the whole chat to updateChat, and each later notification passes only the new messages.
 * updateChat adds them oldest first through addChatMessage, which builds a row, places it and
 * appends it to the scroller's list. Two fields link one row to the next: lastSender_ decides
 * whether a row needs a header, and nextRowPosition_ is the top centre of the coming row. Touches
 * and the scheduled tick are handed on to the scroller.
 */
#include "battle/ChatLayer.h"

#include <algorithm>

#include "app/SettingsManager.h"
#include "app/TextUtils.h"
#include "battle/BattleScene.h"
#include "engine/Director.h"
#include "engine/EaseActions.h"
#include "engine/IntervalActions.h"
#include "engine/LabelTTF.h"
#include "engine/LayerGradient.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "net/game/ServerLib.h"
#include "ui/Bubble.h"
#include "ui/ChatTimeLabel.h"
#include "ui/Create.h"
#include "ui/KVGlobals.h"
#include "ui/PressTracker.h"

namespace {

constexpr const char* kFont = "nextel.ttf";
constexpr const char* kHolderPicture = "CompanyBanner-FrameBG.png";
const engine::Color3B kHeaderColour{200, 100, 20};
const engine::Color3B kTextColour{80, 40, 0};
const engine::Color3B kTimeColour{70, 30, 0};
const engine::Color3B kStrokeColour{0, 0, 0};
constexpr float kHolderScale = 1;

// Takes the node's vertical scale into account and counts a null node as 0, so optional parts can
// be summed without checks.
float heightOf(const engine::Node* node) { return node ? node->getContentSize().height * node->getScaleY() : 0; }

// The header, bubble and time label of a header row, stacked.
float headerStackHeight(const engine::Node* row) {
    return heightOf(row->getChildByTag(ChatLayer::kHeaderLabelTag)) +
           heightOf(row->getChildByTag(ChatLayer::kBubbleTag)) + heightOf(row->getChildByTag(ChatLayer::kTimeLabelTag));
}

}  // namespace

ChatLayer::ChatLayer() : scroller_(this, static_cast<engine::SEL_Schedule>(&ChatLayer::UpdateScrollingButtons)) {}

ChatLayer* ChatLayer::create(const engine::Size& size, BattleScene* battle) {
    return createWith(new ChatLayer(), [&](ChatLayer* layer) { return layer->initWithClippingSize(size, battle); });
}

ChatLayer::~ChatLayer() {
    // The scroller's list points at the rows, so it is emptied before they are removed. Textures
    // can be dropped only after the nodes using them are gone, and the observer has to go so that
    // no later notification calls a destroyed layer.
    scroller_.clearItems();
    removeAllChildrenWithCleanup(true);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
    engine::NotificationCenter::getInstance()->removeObserver(this, BattleScene::kChatUpdatedSuccess);
}

bool ChatLayer::initWithClippingSize(const engine::Size& size, BattleScene* battle) {
    if (!ClippingLayer::initWithClippingSize(size)) return false;
    scale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    size_ = size;
    battle_ = battle;
    // Rows are anchored at their top centre, so the first one starts at the upper edge and the
    // column grows downwards.
    nextRowPosition_ = {size.width / 2, size.height};
    // No message has been shown yet, so the first one differs from this value and gets a header,
    // provided -1 is no sender's id.
    lastSender_ = -1;
    const float s = scale_;
    scroller_.setBounds(size.height - 10 * s, 20 * s);

    background_ = engine::LayerGradient::create({20, 20, 20, 100}, {20, 20, 20, 200});
    background_->setContentSize({size.width - 5 * s, size.height});
    background_->setPosition(2.5f * s, 0);
    addChild(background_, 1);

    if (battle_) updateChat(battle_->getChatArray());
    setTouchEnabled(true);
    engine::NotificationCenter::getInstance()->addObserver(
        this, engine::callfuncO_selector(&ChatLayer::ChatUpdatedSuccess), BattleScene::kChatUpdatedSuccess, nullptr);
    return true;
}

void ChatLayer::ChatUpdatedSuccess(engine::Ref* /*sender*/) {
    if (battle_) updateChat(battle_->getDeltaChatArray());
}

void ChatLayer::updateChat(const std::vector<ChatMessage>& messages) {
    if (!battle_) return;
    const float s = scale_;
    const std::vector<ChatMessage>& chat = battle_->getChatArray();
    const std::vector<engine::Node*>& rows = scroller_.items();
    // The chat is ordered newest first. With 10 messages of which 3 are new, indices 0 to 2 are
    // the new ones and chat[3] is the newest already on screen, whose sender decides whether the
    // next row needs a header. The size test also keeps that index in range.
    if (messages.size() != chat.size() && chat.size() > 1 && messages.size() < chat.size()) {
        // A delta: carry on from the newest message already shown.
        lastSender_ = chat[messages.size()].sender;
        if (!rows.empty()) {
            const engine::Node* last = rows.back();
            // Scrolling and the shift below move the rows, so the remembered position may be out
            // of date and is worked out again from the last row. At scale 1, a last row at 300
            // with a height of 50 puts the next one at 240.
            nextRowPosition_ = {last->getPositionX(), last->getPositionY() - (heightOf(last) + 10 * s)};
        }
    }
    if (messages.empty()) return;

    // Walking backwards adds the oldest message first, so newer ones land below it. Senders A, A,
    // B give a header row, a plain row and a header row.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        addChatMessage(it->sender, it->text, it->age, it->fetchTime, it->sender != lastSender_);
        lastSender_ = it->sender;
    }

    if (rows.size() >= 2) {
        const engine::Node* first = rows.front();
        const engine::Node* last = rows.back();
        // A row's position is its top edge, so its height is subtracted to get the bottom. Once
        // the column is taller than the layer, all rows glide by the same amount until the last
        // bottom rests at 20 times the scale: at scale 1, a bottom at -100 means a shift of 120.
        const float lastBottom = last->getPositionY() - heightOf(last);
        if (first->getPositionY() - lastBottom > size_.height) {
            const engine::Point shift{0, 20 * s - lastBottom};
            for (engine::Node* row : rows)
                row->runAction(engine::EaseSineOut::create(engine::MoveBy::create(0.4f, shift)));
        }
    }

    // Reached on opening as well as on updates, but not when there was nothing to add. The server
    // is told how many messages the chat holds, and the local count is cleared at once without
    // waiting for a reply.
    if (battle_->getUnreadMessages() != 0) {
        ServerLib::getInstance()->callMatchChatRead(battle_->getMatchID(), static_cast<int>(chat.size()), nullptr,
                                                    nullptr);
        battle_->setUnreadMessages(0);
    }
}

void ChatLayer::addChatMessage(int sender, const std::string& text, int age, long fetchTime, bool showHeader) {
    const float s = scale_;
    const float rowWidth = background_->getContentSize().width;
    const Faction* owner = battle_ ? battle_->getOwnerFaction() : nullptr;
    const bool own = owner && owner->factionId == sender;

    engine::Node* holder = engine::Node::create();
    // The picture serves only as a measure here and is not added. Plain rows need the holder's
    // width too, so that their bubbles line up with those of the header rows.
    if (engine::Sprite* frame = engine::Sprite::create(kHolderPicture)) holder->setContentSize(frame->getContentSize());
    holder->setScale(kHolderScale);
    const float holderWidth = holder->getContentSize().width * kHolderScale;

    engine::LabelTTF* header = nullptr;
    engine::Sprite* stroke = nullptr;
    if (showHeader) {
        const Faction* writer = battle_ ? battle_->getFaction(sender) : nullptr;
        // The name comes from the sender's own faction, but the banner is either the owner's or
        // the opposing player's. Without a faction for the sender the name stays empty.
        const Faction* bannerSide = own ? owner : (battle_ ? battle_->getOpponentPlayerFaction() : nullptr);
        if (bannerSide) {
            if (engine::Sprite* banner =
                    KVGlobals::bannerIcon(bannerSide->banner, 0.85f * holder->getContentSize().width, false)) {
                banner->setPosition(holder->getContentSize().width / 2, holder->getContentSize().height / 2);
                holder->addChild(banner);
            }
        }
        header = engine::LabelTTF::create(writer ? writer->name : std::string(), kFont, 16 * s);
        header->setColor(kHeaderColour);
        stroke = KVGlobals::createStroke(header, 2 * s, kStrokeColour);
    }

    const std::string shown = cutUtf8(text, kMaxTextBytes);
    // Room is left for three banner widths: a row of 400 with a banner of 50 wraps at 250. The
    // lower limit of 1 keeps the wrap width positive in very narrow layers.
    const float wrap = std::max(1.0f, rowWidth - 3 * holderWidth);
    engine::LabelTTF* label = engine::LabelTTF::create(shown, kFont, 14 * s, {wrap, 0}, engine::kTextAlignmentLeft);
    // A text that fits on one line is made again without the fixed width, so that the label, and
    // the bubble around it, are only as wide as the words.
    if (label->getContentSize().height <= 20 * s) label = engine::LabelTTF::create(shown, kFont, 14 * s);
    label->setColor(kTextColour);
    if (own && label->getContentSize().height <= 17) label->setHorizontalAlignment(engine::kTextAlignmentRight);
    engine::Node* textNode = engine::Node::create();
    // The extra size leaves a margin of 3 units at each side and 1 above and below, times the UI
    // scale, since the label sits in the centre.
    textNode->setContentSize({label->getContentSize().width + 6 * s, label->getContentSize().height + 2 * s});
    label->setPosition(textNode->getContentSize().width / 2, textNode->getContentSize().height / 2);
    textNode->addChild(label, 1);
    Bubble* bubble = Bubble::create(1, 1, 0, textNode);

    const long now = static_cast<long>(engine::platform::wallSeconds());
    ChatTimeLabel* time = ChatTimeLabel::create("", kFont, 10 * s);
    time->referenceTime = now;
    // The age was right when the message was fetched, so the time since then is added: 30 seconds
    // old at fetch time 1000 is 40 at 1010. The text is set here because the label's height is
    // measured just below.
    time->ageAtReference = static_cast<int>(age + now - fetchTime);
    time->updateText();
    time->setColor(kTimeColour);

    const float bubbleHeight = heightOf(bubble), timeHeight = heightOf(time);
    // A header row is as tall as the larger of the banner and the stacked texts. With a banner of
    // 80 and texts of 18, 30 and 12, the row is 80 high, although the texts fill only 60.
    const float d = showHeader ? std::max(heightOf(holder), bubbleHeight + timeHeight + heightOf(header))
                               : bubbleHeight + timeHeight;
    engine::Node* row = engine::Node::create();
    row->setContentSize({rowWidth, d});
    row->setAnchorPoint({0.5f, 1});

    // Own messages hang on the right edge, others on the left, and the anchor is mirrored to
    // match. At scale 1, with a row of 400 and a banner of 50, an own bubble ends at 340 and
    // another's begins at 60.
    const float x = own ? rowWidth - 5 * s : 5 * s;
    const float inward = (own ? -1.0f : 1.0f) * 1.1f * holderWidth;
    const engine::Point anchor{own ? 1.0f : 0.0f, 1};
    auto place = [&](engine::Node* node, float px, float py) {
        // Some node types ignore their anchor when positioned; this turns that off, so that px and
        // py mean the node's upper outer corner for every part.
        node->ignoreAnchorPointForPosition(false);
        node->setAnchorPoint(anchor);
        node->setPosition(px, py);
    };
    if (showHeader) {
        place(holder, x, d);
        row->addChild(holder);
        place(header, x + inward, d);
        row->addChild(header, 1, kHeaderLabelTag);
        if (stroke) {
            // The stroke shares the header's anchor and position but has a lower z-order, so it
            // shows only as an outline.
            stroke->setAnchorPoint(anchor);
            stroke->setPosition(header->getPosition());
            row->addChild(stroke, 0);
        }
        if (bubble) {
            place(bubble, x + inward, d - heightOf(header));
            row->addChild(bubble, 1, kBubbleTag);
        }
        place(time, x + inward, d - heightOf(header) - bubbleHeight - 2 * s);
        row->addChild(time, 1, kTimeLabelTag);
        // Only header rows tag their parts. The row's own tag tells the next plain row that
        // headerStackHeight can measure this one.
        row->setTag(kHeaderRowTag);
    } else {
        if (bubble) {
            place(bubble, x + inward, d);
            row->addChild(bubble, 1);
        }
        place(time, x + inward, d - bubbleHeight - 2 * s);
        row->addChild(time, 1);
        row->setTag(kPlainRowTag);
    }

    const std::vector<engine::Node*>& rows = scroller_.items();
    // A plain row has no tagged parts, so its stack would measure 0 and its whole height would
    // pass for a gap; hence the test for a header row. For a row of 80 with 60 of content, the
    // next row moves up by 20.
    if (!showHeader && !rows.empty() && rows.back()->getTag() == kHeaderRowTag) {
        // Right under the previous bubble when its banner made that row taller.
        const float gap = heightOf(rows.back()) - headerStackHeight(rows.back());
        if (gap > 0) nextRowPosition_.y += gap;
    }
    // A change of sender gets twice the usual spacing: these 10 units and the 10 left below the
    // previous row, times the UI scale.
    if (showHeader) nextRowPosition_.y -= 10 * s;
    row->setPosition(nextRowPosition_);
    nextRowPosition_.y -= 10 * s + d;

    std::vector<engine::Node*> items = rows;
    items.push_back(row);
    scroller_.setItems(items);
    time->startUpdates();
    background_->addChild(row, 1);
}

void ChatLayer::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

bool ChatLayer::ccTouchBegan(engine::Touch* touch, engine::Event* /*event*/) {
    // A touch that is not claimed here goes on to other delegates, and no move or end for it
    // arrives.
    if (!PressTracker::holds(this, touch)) return false;
    scroller_.touchBegan();
    return true;
}

void ChatLayer::ccTouchMoved(engine::Touch* touch, engine::Event* /*event*/) { scroller_.touchMoved(touch); }

void ChatLayer::ccTouchEnded(engine::Touch* /*touch*/, engine::Event* /*event*/) {
    scroller_.touchEnded();
    if (scroller_.items().empty()) {
        scroller_.stopGlide();
        return;
    }
    scroller_.touchCancelled();
}

void ChatLayer::ccTouchCancelled(engine::Touch* /*touch*/, engine::Event* /*event*/) {}

// The constructor gave the scroller this method's selector, so its name and signature must stay in
// step with the cast there.
void ChatLayer::UpdateScrollingButtons(float /*dt*/) { scroller_.tick(); }
