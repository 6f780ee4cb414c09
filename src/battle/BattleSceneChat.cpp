// The Chat category: the match's messages, newest first. A chat push for
// this match fetches what is new; the tactical menu reads its own fetches
// through updateChatFromServer too, and the chat view follows
// "ChatUpdatedSuccess".
#include <algorithm>

#include "app/PushNotificationInfo.h"
#include "battle/BattleScene.h"
#include "battle/TacticalMenu.h"
#include "battle/model/MatchReplies.h"
#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/TransitionDissolve.h"

namespace {
constexpr float kMenuTransitionSeconds = 0.6f;
}

void BattleScene::OnPushNotificationChat(engine::Ref* object) {
    auto* info = dynamic_cast<PushNotificationInfo*>(object);
    // The cast gives null when the notification carries no push info, so that test has to come
    // before the fields are read.
    if (!info || info->matchId != getMatchID() || !info->isChat) return;
    // The request carries the number of messages already held, and the reply comes back to
    // OnMatchChatGetSilent.
    ServerLib::getInstance()->callMatchChatGet(getMatchID(), static_cast<int>(chat_.size()), this,
                                               engine::callfuncO_selector(&BattleScene::OnMatchChatGetSilent));
}

void BattleScene::OnMatchChatGetSilent(engine::Ref* operation) {
    auto* op = static_cast<SentOperation*>(operation);
    // A reply without return code 1 is dropped here, so a failed background fetch leaves the list
    // and the unread count as they were.
    if (op && op->returnCode == 1) updateChatFromServer(operation);
}

void BattleScene::updateChatFromServer(engine::Ref* operation) {
    auto* op = static_cast<SentOperation*>(operation);
    static const RT::Hashtable kEmpty;
    // A missing operation or one without parameters is read as an empty table, so the steps below
    // still run.
    const ChatReply reply = ChatReply::read(op && op->parameters ? *op->parameters : kEmpty,
                                            static_cast<long>(engine::platform::wallSeconds()));
    setUnreadMessages(reply.unreadChatCount);
    PlayerStatLayer::sharedLayer()->updateMatchWithNewUnreadMessageCount(getMatchID(), getUnreadMessages());

    // Holds just what this call adds, and stays empty when the reply brings nothing new.
    deltaChat_.clear();
    for (const ChatMessage& message : reply.messages) {
        // Two fetches in flight answer the same messages: the second adds none.
        const bool held = std::any_of(chat_.begin(), chat_.end(),
                                      [&](const ChatMessage& m) { return m.messageId == message.messageId; });
        if (held) continue;
        // Since chat_ grows inside the loop, an ID repeated within one reply is dropped as well.
        chat_.push_back(message);
        deltaChat_.push_back(message);
    }
    std::stable_sort(chat_.begin(), chat_.end(), ChatMessage::newestFirst);
    std::stable_sort(deltaChat_.begin(), deltaChat_.end(), ChatMessage::newestFirst);
    // Posted last, and even when nothing was added, so observers find both lists already sorted.
    engine::NotificationCenter::getInstance()->postNotification(kChatUpdatedSuccess, this);
}

void BattleScene::openTacticalMenu() {
    engine::Scene* menu = TacticalMenu::scene(this);
    if (!menu) return;
    engine::Director::sharedDirector()->pushScene(TransitionDissolve::create(kMenuTransitionSeconds, menu));
}
