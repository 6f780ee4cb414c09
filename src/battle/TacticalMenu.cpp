/*
 * Builds the menu layer over a running battle and carries its requests to the server. init lays
 * out the button row and then either the chat view with its entry bar or the mission text, as
 * hasChat decides. A request goes out under a busy layer, and its answer comes back to an
 * OnMatch... method, which either finishes the work or passes the code to showFailure. The entry
 * bar is shared state: handlers switch it off before a request or a scene change, and
 * removeBusyLayerFromRunningScene or the end of the entering transition switches it on again.
 */
#include "battle/TacticalMenu.h"

#include <algorithm>

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/TextUtils.h"
#include "battle/BattleScene.h"
#include "battle/ChatLayer.h"
#include "battle/model/BattleTable.h"
#include "engine/Director.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "engine/Scale9Sprite.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/TouchDispatcher.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "ui/Create.h"
#include "ui/ExtendedEditBox.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/ScreenFactory.h"
#include "ui/TransitionDissolve.h"

namespace {

constexpr const char* kFont = "nextel.ttf";
constexpr const char* kChatGetStart = "MatchChatGetStart";
constexpr const char* kChatGetEnd = "MatchChatGetEndOrTimeOut";
const engine::Color3B kDisabledTint{166, 166, 166};

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

// The disabled look reuses the normal image. With tintDisabled it is darkened to 166/255, about
// 65% of its brightness; without it, a disabled button would look just like an enabled one.
engine::MenuItemSprite* button(const char* normal, const char* selected, bool tintDisabled) {
    engine::Sprite* disabled = engine::Sprite::create(normal);
    if (tintDisabled) disabled->setColor(kDisabledTint);
    return engine::MenuItemSprite::create(engine::Sprite::create(normal), engine::Sprite::create(selected), disabled);
}

}  // namespace

// The layer carries kLayerTag, so it can be found again among the scene's children. Null comes
// back when the layer could not be built, and the caller has to check for it before pushing.
engine::Scene* TacticalMenu::scene(BattleScene* battle) {
    TacticalMenu* layer = create(battle);
    if (!layer) return nullptr;
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(layer, 0, kLayerTag);
    return scene;
}

TacticalMenu* TacticalMenu::create(BattleScene* battle) {
    return createWith(new TacticalMenu(), [&](TacticalMenu* menu) { return menu->init(battle); });
}

// The children go first, so that their sprites let go of their textures before
// removeUnusedTextures looks for textures nobody holds. The two observers added in init are
// removed here because the centre was given this layer as their target.
TacticalMenu::~TacticalMenu() {
    removeAllChildrenWithCleanup(true);
    engine::NotificationCenter* centre = engine::NotificationCenter::getInstance();
    centre->removeObserver(this, kChatGetStart);
    centre->removeObserver(this, kChatGetEnd);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

// The one test that chooses between chat and objectives. It is asked again on each call, and a
// missing battle counts as no chat.
bool TacticalMenu::hasChat() const { return battle_ && battle_->getOpponentPlayerFaction(); }

bool TacticalMenu::init(BattleScene* battle) {
    // A null battle is refused here, which is why the later methods use battle_ without testing
    // it.
    if (!engine::Layer::init() || !battle) return false;
    scale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    size_ = engine::Director::sharedDirector()->getWinSize();
    battle_ = battle;
    const float s = scale_, W = size_.width, H = size_.height;

    engine::Sprite* background = engine::Sprite::create("MainLayerBG.png");
    background->setAnchorPoint({0.5f, 0});
    background->setPosition(W / 2, 0);
    const engine::Size bg = background->getContentSize();
    // The larger ratio makes the image cover the whole window and lets the other side overflow. A
    // 480x320 image in a 1024x768 window gives 2.13 and 2.4; 2.4 is taken, so it becomes 1152x768
    // and loses 64 at the left and right. The size test avoids dividing by zero.
    if (bg.width > 0 && bg.height > 0) background->setScale(std::max(W / bg.width, H / bg.height));
    addChild(background, -1);

    engine::Sprite* bar = engine::Sprite::create("TopBarBG.png");
    bar->setAnchorPoint({0, 1});
    bar->setPosition(0, H);
    addChild(bar, 0);
    engine::Sprite* lengthening = engine::Sprite::create("TopBarBG.png");
    lengthening->setAnchorPoint({0, 0});
    // A second copy of the bar continues it to the right for windows wider than the image. It
    // starts 2 * s before the first one ends and lies behind it, so no gap shows at the joint.
    lengthening->setPosition(bar->getContentSize().width - 2 * s, 0);
    bar->addChild(lengthening, -1);
    const float g = bar->getContentSize().height;
    // The buttons' centre line is the middle of the bar, lowered by 3 * s. With H = 768, g = 80
    // and s = 2 it is 768 - 40 - 6 = 722.
    const float row = H - g / 2 - 3 * s;

    // The items call back through lambdas: a menu item holding the layer
    // as its target would keep the whole scene alive.
    codexButton_ = button("CodexBtn.png", "CodexBtn_selected.png", true);
    // The codex button sits in the centre and its width also spaces its two neighbours, so
    // changing its image moves the resign and options buttons as well.
    const float codexWidth = codexButton_->getContentSize().width;
    codexButton_->setPosition(W / 2, row);
    codexButton_->setCallback([this](engine::MenuItem* item) { codexTapped(item); });
    resignButton_ = button("ResignBtn.png", "ResignBtn_selected.png", true);
    resignButton_->setPosition(W / 2 - codexWidth - 10 * s, row);
    resignButton_->setCallback([this](engine::MenuItem* item) { resignTapped(item); });
    optionsButton_ = button("OptionsBtn.png", "OptionsBtn_selected.png", false);
    optionsButton_->setPosition(W / 2 + codexWidth + 10 * s, row);
    optionsButton_->setCallback([this](engine::MenuItem* item) { optionsTapped(item); });
    closeButton_ = button("cancel_btn.png", "cancel_btn_selected.png", false);
    closeButton_->setPosition(W - closeButton_->getContentSize().width / 2 - 10 * s, row);
    closeButton_->setCallback([this](engine::MenuItem* item) { closeTapped(item); });
    refreshButton_ = button("Multiplayer-Refresh-Unselected.png", "Multiplayer-Refresh-Selected.png", false);
    refreshButton_->setScale(1.5f);
    // The content size does not include the node's scale, so the 1.5 is applied by hand. For a
    // width of 40 and s = 2 the centre is at 30 + 20 = 50, which puts the left edge at 20.
    refreshButton_->setPosition(1.5f * refreshButton_->getContentSize().width / 2 + 10 * s, H - g / 2 - 2 * s);
    refreshButton_->setCallback([this](engine::MenuItem* item) { updateChatTapped(item); });

    // The null ends the variable list of items and must stay last when a button is added.
    menu_ = MenuWithPriority::create(kMenuPriority, refreshButton_, resignButton_, codexButton_, optionsButton_,
                                     closeButton_, nullptr);
    menu_->setTapDownSound("BRFD_SFX_Click_Select.caf");
    menu_->ignoreAnchorPointForPosition(false);
    menu_->setAnchorPoint({0, 1});
    menu_->setPosition(0, H);
    menu_->setKeyBackMenuItem(closeButton_);
    addChild(menu_, 1);

    entryBox_ = ExtendedEditBox::create({W, 22 * s}, engine::Scale9Sprite::create("chat_input_bar.png"));
    // The bar may fail to build; the menu then works without it, and for that reason the handlers
    // test entryBox_ before they touch it.
    if (entryBox_) {
        entryBox_->setAnchorPoint({0.5f, 0.5f});
        entryBox_->setPosition(W / 2, 11 * s);
        entryBox_->setFontColor({255, 255, 255});
        entryBox_->setPlaceHolder(text("Tactical", "ChatMessage"));
        entryBox_->setPlaceholderFontColor({200, 200, 200});
        entryBox_->setText("");
        entryBox_->setMaxLength(kMaxMessageLength);
        entryBox_->setReturnType(engine::kKeyboardReturnTypeGo);
        entryBox_->setInputMode(engine::kEditBoxInputModeSingleLine);
        entryBox_->setInputFlag(engine::kEditBoxInputFlagInitialCapsSentence);
        entryBox_->setAutoCorrectType(1);
        entryBox_->setClearButtonMode(0);
        entryBox_->setHandlerPriority(kEntryBoxBuildPriority);
        entryBox_->setDelegate(this);
        // The bar starts invisible; onEnter fades it in.
        entryBox_->setOpacity(0);
        addChild(entryBox_, 2);
    }

    // The chat view fills the space between the entry bar, 22 * s high, and the top bar. With H =
    // 768, g = 80 and s = 2 it is 768 - 80 - 44 = 644 high and starts at 44. Changing the bar's
    // height means changing it here and in the position below too.
    chatLayer_ = ChatLayer::create({W, H - g - 22 * s}, battle_);
    if (chatLayer_) {
        chatLayer_->setAnchorPoint({0, 0});
        chatLayer_->setPosition(0, 22 * s);
        addChild(chatLayer_, 1);
    }

    // A finished match can still be opened in this menu, but no longer resigned.
    if (battle_->isMatchOver()) resignButton_->setEnabled(false);

    // Without chat the widgets above still exist and are only hidden, so the getters and handlers
    // find the same objects in both modes. removeBusyLayerFromRunningScene repeats the hasChat
    // test so as not to bring the bar back.
    if (!hasChat()) {
        if (chatLayer_) chatLayer_->setVisible(false);
        refreshButton_->setVisible(false);
        if (entryBox_) {
            entryBox_->setVisible(false);
            entryBox_->setEnabled(false);
            entryBox_->setHidden(true);
        }
        objectivesTitle_ = engine::LabelTTF::create(text("Tactical", "MissionObjectives"), kFont, 18 * s);
        // Both labels are placed around the middle of the area below the top bar. With H = 768, g
        // = 80 and s = 2 the middle is 344, the title is at 374 and the objective at 330.
        objectivesTitle_->setPosition(W / 2, (H - g) / 2 + 15 * s);
        addChild(objectivesTitle_, 2);
        engine::LabelTTF* objective = engine::LabelTTF::create(text("Tactical", "DefeatAllEnemies"), kFont, 14 * s);
        objective->setPosition(W / 2, (H - g) / 2 - 7 * s);
        addChild(objective, 2);
    }

    engine::NotificationCenter* centre = engine::NotificationCenter::getInstance();
    centre->addObserver(this, engine::callfuncO_selector(&TacticalMenu::OnMatchChatGetStart), kChatGetStart, nullptr);
    centre->addObserver(this, engine::callfuncO_selector(&TacticalMenu::OnMatchChatGetEndOrTimeOut), kChatGetEnd,
                        nullptr);
    setTouchEnabled(true);
    return true;
}

// --- entering and leaving ---

void TacticalMenu::onEnter() {
    engine::Layer::onEnter();
    if (!entryBox_) return;
    // The bar stays off while the scene is still coming in; onEnterTransitionDidFinish turns it
    // on. This also runs on the return from the codex or options scene, hence the reset of the
    // opacity.
    entryBox_->setEnabled(false);
    entryBox_->setOpacity(0);
    // A wait of 0.3 s and a fade of 0.3 s add up to the 0.6 s of kTransitionSeconds, so the bar
    // appears in the second half of the dissolve and is fully visible as it ends. Keep the two
    // constants in step.
    entryBox_->runAction(engine::Sequence::create(engine::DelayTime::create(kEntryFadeSeconds),
                                                  engine::FadeIn::create(kEntryFadeSeconds)));
}

void TacticalMenu::onEnterTransitionDidFinish() {
    engine::Layer::onEnterTransitionDidFinish();
    // Against a computer side the bar stays off.
    if (entryBox_ && hasChat()) entryBox_->setEnabled(true);
}

// The counterpart of onEnter: the bar takes no input once the scene starts to leave, and it is
// gone after 0.3 s, halfway through the dissolve.
void TacticalMenu::onExitTransitionDidStart() {
    engine::Layer::onExitTransitionDidStart();
    if (!entryBox_) return;
    entryBox_->setEnabled(false);
    entryBox_->runAction(engine::FadeOut::create(kEntryFadeSeconds));
}

// The last argument leaves touches unswallowed, so delegates with a later priority still receive
// what this layer claims. Lower numbers come first: the menu at -1001 sees a touch before the
// layer at -1000.
void TacticalMenu::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, false);
    if (entryBox_) entryBox_->setHandlerPriority(kEntryBoxPriority);
}

bool TacticalMenu::ccTouchBegan(engine::Touch* /*touch*/, engine::Event* /*event*/) { return true; }

// --- buttons ---

void TacticalMenu::closeTapped(engine::Ref* /*sender*/) {
    if (entryBox_) entryBox_->setEnabled(false);
    // This transition is made without a target scene, unlike those of the codex and options
    // buttons, because the scene to show is the one already below on the director's stack. The
    // autorelease hands over the reference that new created.
    auto* transition = new TransitionDissolve();
    transition->autorelease();
    engine::Director::sharedDirector()->popSceneWithTransition(transition, kTransitionSeconds);
}

void TacticalMenu::codexTapped(engine::Ref* /*sender*/) {
    if (entryBox_) entryBox_->setEnabled(false);
    ScreenFactory* screens = ScreenFactory::current();
    // Without a screen factory, or when it makes no scene, nothing is pushed. A pushed scene lies
    // on top of this one, and when it is popped the enter callbacks bring the entry bar back.
    if (engine::Scene* codex = screens ? screens->codexMenuScene(size_, true) : nullptr)
        engine::Director::sharedDirector()->pushScene(TransitionDissolve::create(kTransitionSeconds, codex));
}

void TacticalMenu::optionsTapped(engine::Ref* /*sender*/) {
    if (entryBox_) entryBox_->setEnabled(false);
    ScreenFactory* screens = ScreenFactory::current();
    if (engine::Scene* options = screens ? screens->optionsScene(size_, true) : nullptr)
        engine::Director::sharedDirector()->pushScene(TransitionDissolve::create(kTransitionSeconds, options));
}

// Sends the number of messages the battle already holds, for instance 12 when its chat array has
// 12 entries. Both the refresh button and a successful send come through here, and OnMatchChatGet
// takes the answer.
void TacticalMenu::fetchChat() {
    ServerLib::getInstance()->callMatchChatGet(battle_->getMatchID(), static_cast<int>(battle_->getChatArray().size()),
                                               this, engine::callfuncO_selector(&TacticalMenu::OnMatchChatGet));
}

// The bar is hidden and the busy layer raised before the request leaves. Both are undone together
// in removeBusyLayerFromRunningScene, so each outcome that keeps the menu open has to end there.
void TacticalMenu::updateChatTapped(engine::Ref* /*sender*/) {
    if (entryBox_) {
        entryBox_->setEnabled(false);
        entryBox_->setHidden(true);
    }
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Tactical", "UpdatingChat"), true);
    fetchChat();
}

void TacticalMenu::resignTapped(engine::Ref* /*sender*/) {
    if (entryBox_) {
        entryBox_->setEnabled(false);
        entryBox_->setHidden(true);
    }
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, "", false);
    // Nothing is sent yet. The No button leads to removeBusyLayerFromRunningScene, which uncovers
    // the menu and restores the bar; the Yes button leads to resign.
    KVGlobals::messageBox(this, text("Tactical", "ResignPrompt"), "NoBtn.png", "NoBtn_selected.png", this,
                          engine::callfuncO_selector(&TacticalMenu::removeBusyLayerFromRunningScene), "YesBtn.png",
                          "YesBtn_selected.png", this, engine::callfuncO_selector(&TacticalMenu::resign), 1);
}

void TacticalMenu::resign(engine::Ref* /*sender*/) {
    ServerLib::getInstance()->callMatchResign(battle_->getMatchID(), this,
                                              engine::callfuncO_selector(&TacticalMenu::OnMatchResign));
    // The layer raised by resignTapped is still up, so this call gives it the progress text
    // instead of adding another.
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Tactical", "ResigningMatch"), true);
}

// --- the entry bar ---

void TacticalMenu::editBoxEditingDidEnd(engine::EditBox* box) {
    // An edit can also end because a button handler has just disabled the bar. While the busy
    // layer covers the scene such an ending must not send anything.
    if (box != entryBox_ || KVGlobals::isBusyLayerOfFirstSceneParentVisible(this)) return;
    std::string message = entryBox_->getText();
    // Line breaks are removed anywhere in the text, blanks and tabs only at its ends. "  hi\r\nall
    // " first becomes "  hiall " and then "hiall".
    std::erase_if(message, [](char c) { return c == '\r' || c == '\n'; });
    KVGlobals::trim(message, " \t\r\n");
    // An edit closed in another way returns here with the typed text still in the bar, so the
    // player can go on with it.
    if (!entryBox_->isClosedByReturn() || message.empty()) return;
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, text("Tactical", "SendingMessage"), true);
    ServerLib::getInstance()->callMatchChat(battle_->getMatchID(), message, this,
                                            engine::callfuncO_selector(&TacticalMenu::OnMatchChat));
    // The request was given its text from message, a copy, so the bar can be emptied at once. It
    // stays off and hidden until the answer has been handled.
    entryBox_->setText("");
    entryBox_->setEnabled(false);
    entryBox_->setHidden(true);
}

// --- answers ---

void TacticalMenu::removeBusyLayerFromRunningScene(engine::Ref* /*sender*/) {
    KVGlobals::removeBusyLayerFromFirstSceneParent(this);
    // In a match without chat the bar has to stay hidden, even after the player answers No to the
    // resign question.
    if (entryBox_ && hasChat()) {
        entryBox_->setEnabled(true);
        entryBox_->setHidden(false);
    }
}

// Handed to replies_ as a callback, which is why it takes a sender it does not use.
void TacticalMenu::returnToLoginScene(engine::Ref* /*sender*/) { KVGlobals::returnToLoginScene(); }

void TacticalMenu::OnMatchChatGetStart(engine::Ref* /*object*/) {}

void TacticalMenu::OnMatchChatGetEndOrTimeOut(engine::Ref* /*object*/) {}

void TacticalMenu::showFailure(int returnCode, const ReplyCase& other) {
    const engine::SEL_CallFuncO pop = engine::callfuncO_selector(&BattleScene::resignPopCallback);
    // The two match errors call a BattleScene method, so battle_ is given as the target; with this
    // layer as the target the selector would run on the wrong class. `other` comes last and brings
    // its own text and callback.
    replies_.show(returnCode, {{-3, {"Multiplayer", "ErrorMatchNotOwned"}, pop, true, {}, battle_},
                               {-2, {"Multiplayer", "ErrorMatchNotFound"}, pop, true, {}, battle_},
                               other});
}

void TacticalMenu::OnMatchChat(engine::Ref* operation) {
    auto* op = static_cast<SentOperation*>(operation);
    // A return code of 1 is success in all three answers. A sent message is not added to the chat
    // here: it arrives with the fetch, and control goes on in OnMatchChatGet.
    if (op->returnCode == 1) {
        // The busy layer stays until the fetch has been answered.
        fetchChat();
        return;
    }
    showFailure(op->returnCode, {ReplyCase::kOtherCodes,
                                 {"BattleScene", "ErrorChatMessageError"},
                                 engine::callfuncO_selector(&TacticalMenu::removeBusyLayerFromRunningScene)});
}

void TacticalMenu::OnMatchChatGet(engine::Ref* operation) {
    auto* op = static_cast<SentOperation*>(operation);
    if (op->returnCode == 1) {
        // The battle takes in the messages before the cover is lifted, so the player returns to a
        // chat that is already up to date.
        battle_->updateChatFromServer(operation);
        removeBusyLayerFromRunningScene(nullptr);
        return;
    }
    // A failed fetch leaves the menu open: the callback lifts the busy layer and gives the bar
    // back for another try.
    showFailure(op->returnCode, {ReplyCase::kOtherCodes,
                                 {"BattleScene", "ErrorChatGetError"},
                                 engine::callfuncO_selector(&TacticalMenu::removeBusyLayerFromRunningScene)});
}

void TacticalMenu::OnMatchResign(engine::Ref* operation) {
    auto* op = static_cast<SentOperation*>(operation);
    if (op->returnCode == 1) {
        // An answer may come without parameters; the empty table gives the lookup something valid
        // to refer to.
        static const RT::Hashtable kEmpty;
        const int unread = BattleTable::parameterInt(op->parameters ? *op->parameters : kEmpty, 103);
        // The chat is fetched only if the answer's count differs from the battle's, say 3 against
        // 2. The battle is the target of that request, not this layer, because the menu is popped
        // a few lines below and should not be waiting for an answer.
        if (unread != battle_->getUnreadMessages())
            ServerLib::getInstance()->callMatchChatGet(battle_->getMatchID(),
                                                       static_cast<int>(battle_->getChatArray().size()), battle_,
                                                       engine::callfuncO_selector(&BattleScene::OnMatchChatGetSilent));
        // The resignation is recorded before the pop, so the battle already has it when its scene
        // resumes.
        battle_->playerResigned();
        // The battle shows the defeat when it runs again.
        engine::Director::sharedDirector()->popScene();
        return;
    }
    // Other codes also go to the battle's callback here, where the chat requests would just
    // uncover the menu.
    showFailure(op->returnCode, {ReplyCase::kOtherCodes,
                                 {"Tactical", "ErrorResignMatch"},
                                 engine::callfuncO_selector(&BattleScene::resignPopCallback),
                                 true,
                                 {},
                                 battle_});
}
