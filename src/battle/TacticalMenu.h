#pragma once

#include "engine/EditBox.h"
#include "engine/Layer.h"
#include "ui/ReplyOutcomes.h"

namespace engine {
class LabelTTF;
class MenuItemSprite;
class Scene;
}  // namespace engine
class BattleScene;
class ChatLayer;
class ExtendedEditBox;
class MenuWithPriority;

// The in-battle menu, a scene the battle pushes with the dissolve: resign,
// the codex, the options screen, and the match chat with its refresh button
// and entry bar; against a computer side the mission objectives instead of
// the chat. The layer is the entry bar's delegate: ending an edit with the
// return key sends the message, and the chat is fetched again after it.
class TacticalMenu : public engine::Layer, public engine::EditBoxDelegate {
public:
    static constexpr int kLayerTag = 100;
    static constexpr int kTouchPriority = -1000;
    static constexpr int kMenuPriority = -1001;
    // The entry bar is built ahead of the chat view's touches and moves
    // behind the menu's buttons once the layer registers.
    static constexpr int kEntryBoxBuildPriority = -1002;
    static constexpr int kEntryBoxPriority = -1001;
    static constexpr int kMaxMessageLength = 160;
    static constexpr float kTransitionSeconds = 0.6f;
    static constexpr float kEntryFadeSeconds = 0.3f;

    // The battle is not retained: it stays under the menu.
    static engine::Scene* scene(BattleScene* battle);
    static TacticalMenu* create(BattleScene* battle);
    ~TacticalMenu() override;

    using engine::Layer::init;
    virtual bool init(BattleScene* battle);

    void resignTapped(engine::Ref* sender);
    void resign(engine::Ref* sender);
    void codexTapped(engine::Ref* sender);
    void optionsTapped(engine::Ref* sender);
    void closeTapped(engine::Ref* sender);
    void updateChatTapped(engine::Ref* sender);

    void OnMatchChat(engine::Ref* operation);
    void OnMatchChatGet(engine::Ref* operation);
    void OnMatchResign(engine::Ref* operation);
    void OnMatchChatGetStart(engine::Ref* object);
    void OnMatchChatGetEndOrTimeOut(engine::Ref* object);

    void removeBusyLayerFromRunningScene(engine::Ref* sender);
    void returnToLoginScene(engine::Ref* sender);

    // The entry bar closed: its text goes out when it was closed by the
    // return key and holds more than blanks.
    void editBoxEditingDidEnd(engine::EditBox* box) override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;

    BattleScene* getBattle() const { return battle_; }
    ExtendedEditBox* getEntryBox() const { return entryBox_; }
    ChatLayer* getChatLayer() const { return chatLayer_; }
    MenuWithPriority* getMenu() const { return menu_; }
    engine::MenuItemSprite* getResignButton() const { return resignButton_; }
    engine::MenuItemSprite* getCodexButton() const { return codexButton_; }
    engine::MenuItemSprite* getOptionsButton() const { return optionsButton_; }
    engine::MenuItemSprite* getCloseButton() const { return closeButton_; }
    engine::MenuItemSprite* getRefreshButton() const { return refreshButton_; }
    engine::LabelTTF* getObjectivesTitle() const { return objectivesTitle_; }

private:
    TacticalMenu() = default;

    bool hasChat() const;
    // A failed answer of the three requests; a lost match ends the battle
    // under the menu, `other` covers the codes the requests do not share.
    void showFailure(int returnCode, const ReplyCase& other);
    void fetchChat();

    float scale_ = 1;
    engine::Size size_;
    BattleScene* battle_ = nullptr;
    ExtendedEditBox* entryBox_ = nullptr;
    ChatLayer* chatLayer_ = nullptr;
    MenuWithPriority* menu_ = nullptr;
    engine::MenuItemSprite* resignButton_ = nullptr;
    engine::MenuItemSprite* codexButton_ = nullptr;
    engine::MenuItemSprite* optionsButton_ = nullptr;
    engine::MenuItemSprite* closeButton_ = nullptr;
    engine::MenuItemSprite* refreshButton_ = nullptr;
    engine::LabelTTF* objectivesTitle_ = nullptr;
    ReplyOutcomes replies_{this, engine::callfuncO_selector(&TacticalMenu::removeBusyLayerFromRunningScene),
                           engine::callfuncO_selector(&TacticalMenu::returnToLoginScene)};
};
