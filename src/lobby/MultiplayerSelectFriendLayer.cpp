/*
 * Runs the screen on which the player joins an opponent to a division and sends a challenge, or
 * accepts one. mode_ decides the left column (a friend list, a fixed name or nothing) and which
 * server call is made. onEnter fetches the friends in the two list modes, taps set selectedFriend_
 * and selectedDivision_, and refreshOKButton opens the OK button once both suffice. After the
 * confirm box the request goes out, and its success starts two refreshes counted by
 * pendingReplies_; challengeOK then tells the parent. A busy layer covers the server calls, and
 * each path out of them has to remove it.
 */
#include "lobby/MultiplayerSelectFriendLayer.h"

#include <algorithm>
#include <ctime>

#include "app/JavaWrapperJNI.h"
#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/TextUtils.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "lobby/LobbyScreenParts.h"
#include "lobby/MultiplayerAddFriendLayer.h"
#include "lobby/MultiplayerSelectDivisionLayer.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "profile/GameDataCatalog.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/Create.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/TouchCaptureLayerColor.h"

namespace {

constexpr const char* kLog = "MultiplayerSelectFriendLayer";
constexpr const char* kFirstFriendAchievement = "vosk_achievement_first_friend";
constexpr const char* kTenFriendsAchievement = "vosk_achievement_ten_friends";
constexpr int kTenFriends = 10;
// The same grey that refreshFriendsList hands to the row template, so a row that loses its
// selection looks like one that was never selected.
constexpr engine::Color3B kRowPlain{100, 100, 100};
constexpr engine::Color3B kRowLit{255, 255, 255};
constexpr engine::Color3B kNamePlain{240, 180, 40};
constexpr engine::Color3B kNameLit{80, 40, 0};
// Both the length of the popup's fades and the delay before the popup is removed; a shorter delay
// would cut off the fade on cancel.
constexpr float kFade = 0.15f;

std::string text(const char* key) { return Localization()("Multiplayer", key, nullptr); }
std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

// The cut falls on the finished text, with the name already filled in, so a long name costs words
// at the end of the sentence and the whole stays within kPromptBytes.
std::string prompt(const char* key, const std::string& name) {
    return cutUtf8(Localization::format(text(key), name), MultiplayerSelectFriendLayer::kPromptBytes);
}

engine::Sprite* tinted(const char* file, const engine::Color3B& colour) {
    engine::Sprite* sprite = engine::Sprite::create(file);
    if (sprite) sprite->setColor(colour);
    return sprite;
}

engine::Node* nodeAt(engine::Node* row, int tag) { return row ? row->getChildByTag(tag) : nullptr; }

// A null node, or one that is not a sprite, is left alone, so selectRow can pass on whatever
// nodeAt finds in a row.
void tint(engine::Node* node, const engine::Color3B& colour) {
    if (auto* sprite = dynamic_cast<engine::Sprite*>(node)) sprite->setColor(colour);
}

}  // namespace

MultiplayerSelectFriendLayer::MultiplayerSelectFriendLayer()
    : scroller_(this, engine::schedule_selector(&MultiplayerSelectFriendLayer::updateScrollingButtons)),
      presses_(scroller_, [](engine::Node* button, bool pressed) {
          // The cast holds because highlightButton, which feeds presses_, hands over sprites only.
          LobbyScreenParts::setSpriteImage(static_cast<engine::Sprite*>(button),
                                           pressed ? "cancel_btn_selected.png" : "cancel_btn.png");
      }) {}

MultiplayerSelectFriendLayer::~MultiplayerSelectFriendLayer() {
    scroller_.clearItems();
    // Balances the retain in initWithType; the pointer is tested because init can stop before the
    // array is made.
    if (removeButtons_) removeButtons_->release();
    removeAllChildren();
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

MultiplayerSelectFriendLayer* MultiplayerSelectFriendLayer::create(OpponentType mode, const std::string& name,
                                                                   int requestId) {
    return createWith(new MultiplayerSelectFriendLayer(), &MultiplayerSelectFriendLayer::initWithType, mode, name,
                      requestId);
}

// Builds the screen from back to front and returns false when the top bar, the OK or cancel button
// or the picker cannot be made. Missing pictures for the divider or the add-friend button only
// leave those parts out. The friend rows are not built here: they wait for the reply to the
// request sent in onEnter.
bool MultiplayerSelectFriendLayer::initWithType(OpponentType mode, const std::string& name, int requestId) {
    if (!Layer::init()) return false;
    uiScale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    const float s = uiScale_;
    const engine::Size screen = LobbyScreenParts::screenSize();
    width_ = screen.width;
    height_ = screen.height;
    const float W = width_;
    const float H = height_;
    setContentSize({W, H});
    mode_ = mode;
    name_ = name;
    requestId_ = requestId;
    removeButtons_ = engine::Array::create();
    // A created array is autoreleased, and this raw member must outlive the current frame.
    removeButtons_->retain();
    if (engine::Texture2D* row = engine::TextureCache::sharedTextureCache()->addImage("MultiplayerMatchesBG.png"))
        rowWidth_ = row->getContentSize().width;

    LobbyScreenParts::addBackground(this, {W, H}, -1);
    topBar_ = engine::Sprite::create("TopBarBG.png");
    if (!topBar_) return false;
    topBarHeight_ = topBar_->getContentSize().height;
    const float T = topBarHeight_;
    topBar_->setAnchorPoint({0, 1});
    topBar_->setPosition(0, H);
    addChild(topBar_, 25);
    // The bar's own picture, turned upright to part the left column from the picker. Scaling acts
    // along the picture's own height, which lies across the screen after the turn: with W = 1000
    // and a height of 50 the scale is 360 / 50 = 7.2. Random mode has no left column, so the
    // divider is hidden there.
    if (engine::Sprite* divider = engine::Sprite::create("TopBarBG.png")) {
        divider->setRotation(-90);
        divider->setAnchorPoint({0, 0});
        divider->setPosition(0.36f * W, 0);
        if (divider->getContentSize().height > 0) divider->setScaleY(0.36f * W / divider->getContentSize().height);
        divider->setVisible(mode != OpponentTypeRandom);
        topBar_->addChild(divider, 1);
    }

    auto title = [&](const std::string& words, float x, int tag) {
        engine::LabelTTF* label = engine::LabelTTF::create(words, "nextel.ttf", 18 * s);
        label->setAnchorPoint({0, 0.5f});
        label->setPosition(x, H - T / 2);
        // The outline is added before the label, so at the same z of 30 the words are drawn on top
        // of it.
        if (engine::Sprite* stroke = KVGlobals::createStroke(label, 2 * s, {0, 0, 0})) addChild(stroke, 30);
        addChild(label, 30, tag);
    };
    if (mode == OpponentTypeAccountFriends || mode == OpponentTypeFacebookFriends)
        title(text("Friend"), 15 * s, kFriendTitleTag);
    // The title starts 15 units, scaled, from the picker's left edge: at 0 in random mode, where
    // the picker fills the screen, and at 0.35 of the width otherwise.
    title(text("Choose"), mode == OpponentTypeRandom ? 15 * s : 0.35f * W + 15 * s, -1);

    // The screen is not the items' target: an item retains its target, and
    // the screen holds its items.
    auto item = [&](const char* normal, const char* selected, const engine::Color3B& disabledTint,
                    void (MultiplayerSelectFriendLayer::*handler)(engine::Ref*)) -> engine::MenuItemSprite* {
        // Each state needs a sprite of its own, so the normal picture is loaded a second time and
        // tinted for the disabled state. If one of the three is missing there is no item, and the
        // caller decides whether that is fatal.
        engine::Sprite* n = engine::Sprite::create(normal);
        engine::Sprite* p = engine::Sprite::create(selected);
        engine::Sprite* d = tinted(normal, disabledTint);
        if (!n || !p || !d) return nullptr;
        engine::MenuItemSprite* made = engine::MenuItemSprite::create(n, p, d);
        made->setCallback([this, handler](engine::MenuItem* sender) { (this->*handler)(sender); });
        return made;
    };
    MenuWithPriority* menu = MenuWithPriority::create(kMenuPriority);
    menu->setTapDownSound("BRFD_SFX_Click_Select.caf");
    menu->setPosition(0, 0);
    okItem_ =
        item("done_btn.png", "done_btn_selected.png", {166, 166, 166}, &MultiplayerSelectFriendLayer::okBtnTapped);
    cancelItem_ = item("cancel_btn.png", "cancel_btn_selected.png", {166, 166, 166},
                       &MultiplayerSelectFriendLayer::cancelBtnTapped);
    if (!okItem_ || !cancelItem_) return false;
    okItem_->setAnchorPoint({1, 0.5f});
    okItem_->setPosition(W - 5 * s, H - T / 2 - s);
    // Nothing is chosen yet; from here on refreshOKButton alone switches the button.
    okItem_->setEnabled(false);
    menu->addChild(okItem_);
    cancelItem_->setAnchorPoint({1, 0.5f});
    // Placed from the width of the OK button, so OK must be made first. With W = 1000, a scale of
    // 1 and OK 100 wide, OK spans 895 to 995 and the cancel button ends at 890, which leaves a gap
    // of 5.
    cancelItem_->setPosition(W - okItem_->getContentSize().width - 10 * s, H - T / 2 - s);
    menu->addChild(cancelItem_);
    // The device's back key acts as a tap on cancel, so both ways out run cancelBtnTapped.
    menu->setKeyBackMenuItem(cancelItem_);
    // Adding a friend changes the account's list, so the button exists only where that list is
    // shown.
    if (mode == OpponentTypeAccountFriends) {
        addFriendItem_ = item("addFriend_btn.png", "addFriend_btn_selected.png", {70, 70, 70},
                              &MultiplayerSelectFriendLayer::fadeInAddFriendLayer);
        if (addFriendItem_) {
            addFriendItem_->setAnchorPoint({1, 0.5f});
            addFriendItem_->setScale(0.6f);
            addFriendItem_->setPosition(0.35f * W - 10 * s, H - T / 2);
            menu->addChild(addFriendItem_);
        }
    }
    addChild(menu, 35);

    if (mode == OpponentTypeNamed || mode == OpponentTypeAccept) {
        // The box is 10 scaled units narrower than 0.325 of the width, and both lines are centred
        // on 0.1625, half of it, which keeps them clear of the picker that starts at 0.35. The
        // height of 0 sets no limit of its own.
        const engine::Size box{0.325f * W - 10 * s, 0};
        auto line = [&](const std::string& words, float y) {
            engine::LabelTTF* label =
                engine::LabelTTF::create(words, "nextel.ttf", 16 * s, box, engine::kTextAlignmentCenter);
            label->setColor({80, 40, 0});
            label->setPosition(0.1625f * W, y);
            addChild(label, 15);
        };
        line(text("Opponent:"), (H - T) / 2 + 20 * s);
        line(name_, (H - T) / 2 - 20 * s);
    }

    const bool fullWidth = mode == OpponentTypeRandom;
    // The width passed here also decides how large the picker draws its icons, as it compares that
    // width with the window less the sidebar.
    picker_ = MultiplayerSelectDivisionLayer::create({fullWidth ? W : 0.65f * W, H});
    if (!picker_) return false;
    picker_->setAnchorPoint({0, 0});
    picker_->setPosition(fullWidth ? 0 : 0.35f * W, 0);
    picker_->setSelectDivisionCallback(this,
                                       engine::callfuncO_selector(&MultiplayerSelectFriendLayer::onDivisionSelect));
    picker_->setEditDivisionTappedCallback(this, nullptr);
    addChild(picker_, 10);

    // At z 80 the dim layer covers the bar, the menu and the picker, whose z values are all lower,
    // and stays under the add-friend popup at 100.
    dimLayer_ = LobbyScreenParts::addDimLayer(this, kDimPriority, 80);

    scroller_.setBounds(H - T - 10 * s, 10 * s);
    setTouchEnabled(true);
    return true;
}

void MultiplayerSelectFriendLayer::setOKCallback(engine::Ref* target, engine::SEL_CallFuncO selector) {
    ok_ = {target, selector};
}
void MultiplayerSelectFriendLayer::setCancelCallback(engine::Ref* target, engine::SEL_CallFuncO selector) {
    cancel_ = {target, selector};
}
void MultiplayerSelectFriendLayer::setRetrieveErrorCallback(engine::Ref* target, engine::SEL_CallFuncO selector) {
    retrieveError_ = {target, selector};
}

// Called again with new words while the layer is still up, for example from SendingChallenge to
// UpdatingAccount, so one removal at the end of a chain has to be enough.
void MultiplayerSelectFriendLayer::showBusy(const std::string& words) {
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, words, true);
}

// --- friends ---

MultiplayerFriend MultiplayerSelectFriendLayer::friendFromReply(const RT::Hashtable& entry, int kind) {
    // Reads one friend by numeric keys: 1 the name, 2 a number and 3 the banner table, with 4 and
    // 5 only for kind 1, the Facebook list. The creation time is the moment of reading and does
    // not come from the server.
    MultiplayerFriend f;
    f.kind = kind;
    f.name = CatalogReply::stringAt(entry, 1);
    f.created = static_cast<int>(std::time(nullptr));
    f.value2 = CatalogReply::intAt(entry, 2);
    if (kind == 1) {
        f.facebookName = CatalogReply::stringAt(entry, 5);
        f.facebookText4 = CatalogReply::stringAt(entry, 4);
    }
    if (const RT::Hashtable* banner = CatalogReply::tableAt(entry, 3)) {
        // The position in this array is the slot in f.banner, and the order is not that of the
        // keys: slot 0 takes key 103, slot 1 key 102, slot 2 key 106 and slot 3 key 104. Sorting
        // the array would mix up the banner's parts. Without a banner table the slots keep their
        // initial values.
        static constexpr int kKeys[8] = {103, 102, 106, 104, 105, 107, 108, 109};
        for (std::size_t i = 0; i < 8; ++i) f.banner[i] = CatalogReply::intAt(*banner, kKeys[i]);
    }
    return f;
}

// Sends the request here and not in init, since the busy layer is hung on the scene above this
// node and there is none until the screen has been added. The screen asks again each time it
// enters; the other three modes need no list and ask for nothing.
void MultiplayerSelectFriendLayer::onEnter() {
    Layer::onEnter();
    if (mode_ == OpponentTypeFacebookFriends) {
        showBusy(text("RetrievingFacebookFriends"));
        ServerLib::getInstance()->callFriendListGetListFacebook(
            this, engine::callfuncO_selector(&MultiplayerSelectFriendLayer::OnFriendListGetListFacebook));
    } else if (mode_ == OpponentTypeAccountFriends) {
        showBusy(text("RetrievingFriends"));
        ServerLib::getInstance()->callFriendListGetList(
            this, engine::callfuncO_selector(&MultiplayerSelectFriendLayer::OnFriendListGetList));
    }
}

void MultiplayerSelectFriendLayer::onFriendsReply(engine::Ref* operation, int kind) {
    auto* answer = static_cast<SentOperation*>(operation);
    // Emptied before the reply is read, so a reply without parameters, or without a table under
    // 'f', ends in an empty list and its notice, not in the old friends.
    friends_.clear();
    if (answer->parameters)
        if (const RT::Hashtable* list = CatalogReply::asTable(CatalogReply::byteKeyed(*answer->parameters, 'f')))
            for (unsigned i = 0; i < list->size(); ++i) {
                const RT::Hashtable* entry = CatalogReply::asTable(&(*list)[i]);
                if (entry) friends_.push_back(friendFromReply(*entry, kind));
                else
                    engine::platform::log(engine::platform::LogLevel::Warn, kLog,
                                          "a friend that is not a table; skipped");
            }
    // Sorted before the rows are built, because from then on a row's index in rows_ is taken as
    // the friend's index in friends_.
    std::sort(friends_.begin(), friends_.end());
    KVGlobals::removeBusyLayerFromFirstSceneParent(this);
    refreshFriendsList();
}

// Answers both the first request from onEnter and the one sent after a friend was added or
// removed. A failure, timeout included, shows a box whose button leads to retrieveError, so the
// screen closes through the parent and is not left with a stale list.
void MultiplayerSelectFriendLayer::OnFriendListGetList(engine::Ref* operation) {
    auto* answer = static_cast<SentOperation*>(operation);
    const auto close = engine::callfuncO_selector(&MultiplayerSelectFriendLayer::retrieveError);
    if (answer->returnCode != 1) {
        replies_.show(answer->returnCode, {{ServerLib::kTimeoutReturnCode, ReplyOutcomes::kTimeOutText, close},
                                           {ReplyCase::kOtherCodes, {"Multiplayer", "ErrorGetZKNFriendList"}, close}});
        return;
    }
    onFriendsReply(operation, 0);
    // Counts the list just stored, on every successful reply. With 4 friends it reports the first
    // achievement and a progress of 4 on the second; with 10 or more it reports both as reached.
    // Facebook friends do not count, as their handler skips this.
    const int count = static_cast<int>(friends_.size());
    if (count > 0) {
        JavaWrapperJNI::reportGooglePlayAchievementJni(kFirstFriendAchievement);
        if (count >= kTenFriends) JavaWrapperJNI::reportGooglePlayAchievementJni(kTenFriendsAchievement);
        else JavaWrapperJNI::reportGooglePlayIncrementalAchievementJni(kTenFriendsAchievement, count);
    }
}

void MultiplayerSelectFriendLayer::OnFriendListGetListFacebook(engine::Ref* operation) {
    auto* answer = static_cast<SentOperation*>(operation);
    const auto close = engine::callfuncO_selector(&MultiplayerSelectFriendLayer::retrieveError);
    // Kind 1 makes friendFromReply read the Facebook fields and keeps these friends out of the
    // removal count in tapAt.
    if (answer->returnCode == 1) {
        onFriendsReply(operation, 1);
        return;
    }
    replies_.show(answer->returnCode, {{ServerLib::kTimeoutReturnCode, ReplyOutcomes::kTimeOutText, close},
                                       {-2, {"Multiplayer", "ErrorNotLoggedInFacebook"}, close},
                                       {ReplyCase::kOtherCodes, {"Multiplayer", "ErrorGetFacebookFriendList"}, close}});
}

// Rebuilds the left column from friends_. The rows, the scroller's items, the tracked press and
// the list of remove buttons all point into the old rows, so they are dropped together before a
// new row is made; leaving one out would leave pointers to removed nodes. The notice for an empty
// list goes too, or it would stand behind the new rows.
void MultiplayerSelectFriendLayer::refreshFriendsList() {
    const float s = uiScale_;
    const float W = width_;
    const float H = height_;
    const float T = topBarHeight_;
    for (engine::Node* row : rows_) removeChild(row, true);
    removeChildByTag(kEmptyListTag, true);
    scroller_.clearItems();
    presses_.forget();
    rows_.clear();
    removeButtons_->removeAllObjects();
    scroller_.stopGlide();

    if (friends_.empty()) {
        // Only the two list modes get a notice; the other modes use the left column for a name or
        // not at all.
        if (mode_ == OpponentTypeFacebookFriends || mode_ == OpponentTypeAccountFriends) {
            const bool facebook = mode_ == OpponentTypeFacebookFriends;
            engine::LabelTTF* label = engine::LabelTTF::create(
                text(facebook ? "NoFacebookFriends" : "EmptyFriendsList"), "nextel.ttf", 16 * s, {0.3f * W, 0},
                facebook ? engine::kTextAlignmentCenter : engine::kTextAlignmentLeft);
            label->setAnchorPoint({0, 0.5f});
            label->setPosition(10 * s, (H - T) / 2);
            addChild(label, kRowZ, kEmptyListTag);
        }
    } else {
        engine::Point cursor{0.175f * W, H - T - 10 * s};
        for (const MultiplayerFriend& f : friends_) {
            // removeButtons_ is handed over to collect the remove buttons as the rows are made;
            // tapAt later relies on their order to find the friend.
            engine::Node* row = KVGlobals::addFriendTemplateToLayer(this, cursor, rowWidth_, kRowZ, &f,
                                                                    {100, 100, 100, 255}, removeButtons_);
            // Rows wider than the left column are shrunk to fit it. With W = 1000 a row 500 wide
            // at scale 1 exceeds 350 and gets the scale 350 / 500 = 0.7; a narrower row keeps its
            // scale.
            const float rowWidth = row->getContentSize().width * row->getScale();
            if (rowWidth > 0.35f * W && row->getContentSize().width > 0)
                row->setScale(0.35f * W / row->getContentSize().width);
            row->setAnchorPoint({0.5f, 1});
            rows_.push_back(row);
        }
        scroller_.setItems(rows_);
    }
    // The old index means nothing in the new list, so the choice is dropped and OK closes until a
    // row is tapped again. The chosen division stays.
    selectedFriend_ = -1;
    refreshOKButton();
}

// Takes an index that is valid for rows_; tapAt, its caller, passes one from its loop. The old row
// is recoloured before the new one, so tapping the selected row again leaves it lit.
void MultiplayerSelectFriendLayer::selectRow(int index) {
    if (selectedFriend_ >= 0 && selectedFriend_ < static_cast<int>(rows_.size())) {
        engine::Node* old = rows_[static_cast<std::size_t>(selectedFriend_)];
        tint(nodeAt(old, KVGlobals::kFriendRowBackgroundTag), kRowPlain);
        tint(nodeAt(old, KVGlobals::kFriendRowNameTag), kNamePlain);
    }
    engine::Node* row = rows_[static_cast<std::size_t>(index)];
    tint(nodeAt(row, KVGlobals::kFriendRowBackgroundTag), kRowLit);
    tint(nodeAt(row, KVGlobals::kFriendRowNameTag), kNameLit);
    selectedFriend_ = index;
    refreshOKButton();
}

void MultiplayerSelectFriendLayer::onDivisionSelect(engine::Ref* /*picker*/) {
    // Also runs when the picker drops its selection; the id is then -1 and refreshOKButton closes
    // OK.
    selectedDivision_ = picker_ ? picker_->getSelectedDivisionProgressID() : -1;
    refreshOKButton();
}

void MultiplayerSelectFriendLayer::refreshOKButton() {
    // Ids from 1 up count as a choice, so neither -1, the picker's answer for none, nor 0 opens
    // the button. The two list modes need a friend as well; in the others the opponent is settled
    // or left to the server.
    bool enabled = selectedDivision_ >= 1;
    if (mode_ == OpponentTypeAccountFriends || mode_ == OpponentTypeFacebookFriends)
        enabled = enabled && selectedFriend_ >= 0 && selectedFriend_ < static_cast<int>(friends_.size());
    if (okItem_) okItem_->setEnabled(enabled);
}

// --- sending ---

void MultiplayerSelectFriendLayer::okBtnTapped(engine::Ref* /*sender*/) {
    // Only asks for confirmation; nothing is sent until okBtnTappedPart2. For a Facebook friend
    // the question shows facebookName, while the request later carries the account name.
    std::string words;
    switch (mode_) {
        case OpponentTypeAccountFriends:
        case OpponentTypeFacebookFriends: {
            if (selectedFriend_ < 0 || selectedFriend_ >= static_cast<int>(friends_.size())) return;
            const MultiplayerFriend& f = friends_[static_cast<std::size_t>(selectedFriend_)];
            words = prompt("CreateGamePrompt", mode_ == OpponentTypeFacebookFriends ? f.facebookName : f.name);
            break;
        }
        case OpponentTypeNamed: words = prompt("CreateGamePrompt", name_); break;
        case OpponentTypeRandom: words = cutUtf8(text("CreateGamePromptRandom"), kPromptBytes); break;
        case OpponentTypeAccept: words = prompt("AcceptMatchPrompt", name_); break;
    }
    // The No button has no target, so it sends nothing and the choices stay as they are; Yes leads
    // to okBtnTappedPart2.
    KVGlobals::messageBox(this, words, "NoBtn.png", "NoBtn_selected.png", nullptr, nullptr, "YesBtn.png",
                          "YesBtn_selected.png", this,
                          engine::callfuncO_selector(&MultiplayerSelectFriendLayer::okBtnTappedPart2), 1);
}

void MultiplayerSelectFriendLayer::okBtnTappedPart2(engine::Ref* /*box*/) {
    ServerLib* lib = ServerLib::getInstance();
    // Accepting answers an existing request, so it sends requestId_ and the division, and no
    // opponent's name.
    if (mode_ == OpponentTypeAccept) {
        showBusy(text("AcceptingMatch"));
        lib->callMatchMakingAcceptGame(
            requestId_, selectedDivision_, 0, this,
            engine::callfuncO_selector(&MultiplayerSelectFriendLayer::OnMatchMakingGameAccept));
        return;
    }
    std::string opponent;
    if (mode_ == OpponentTypeAccountFriends || mode_ == OpponentTypeFacebookFriends) {
        // Checked again because the answer to the box comes later than the tap that passed the
        // first check, and the index is about to be used.
        if (selectedFriend_ < 0 || selectedFriend_ >= static_cast<int>(friends_.size())) return;
        opponent = friends_[static_cast<std::size_t>(selectedFriend_)].name;
        // Keeps the chosen opponent in name_, which until now held only what create was given;
        // random mode clears it below.
        name_ = opponent;
    } else if (mode_ == OpponentTypeNamed) {
        opponent = name_;
    } else {
        name_.clear();
    }
    showBusy(text("SendingChallenge"));
    lib->callMatchMakingRequest(opponent, selectedDivision_, 0, this,
                                engine::callfuncO_selector(&MultiplayerSelectFriendLayer::OnMatchMakingRequest));
}

void MultiplayerSelectFriendLayer::OnMatchMakingRequest(engine::Ref* operation) {
    const int code = static_cast<SentOperation*>(operation)->returnCode;
    const auto stats = engine::callfuncO_selector(&MultiplayerSelectFriendLayer::refreshStats);
    const auto close = engine::callfuncO_selector(&MultiplayerSelectFriendLayer::retrieveError);
    if (code == 1) {
        refreshData();
        return;
    }
    // The second handler in each case decides what follows the box. Codes -6 and -2 leave the
    // screen through retrieveError, while the rest, unlisted codes included, reload the player's
    // data through refreshStats and keep the screen open for another choice.
    replies_.show(code, {{-8, {"Multiplayer", "ErrorDivisionInContract"}, stats},
                         {-7, {"Multiplayer", "ErrorDivisionInvalid"}, stats},
                         {-6, {"Multiplayer", "ErrorRandomAlreadySent"}, close},
                         {-5, {"Multiplayer", "ErrorBuffNotFound"}, stats},
                         {-4, {"Multiplayer", "ErrorDivisionInGame"}, stats},
                         {-3, {"Multiplayer", "ErrorDivisionNotFound"}, stats},
                         {-2, {"Multiplayer", "ErrorPlayerNotFound"}, close},
                         {ReplyCase::kOtherCodes, {"Multiplayer", "ErrorCreatingMatch"}, stats}});
}

void MultiplayerSelectFriendLayer::OnMatchMakingGameAccept(engine::Ref* operation) {
    const int code = static_cast<SentOperation*>(operation)->returnCode;
    const auto stats = engine::callfuncO_selector(&MultiplayerSelectFriendLayer::refreshStats);
    if (code == 1) {
        refreshData();
        return;
    }
    // The same numbers mean other things than in OnMatchMakingRequest: -5 is an invalid division
    // here and a missing buff there, so the two tables cannot be merged. No code closes the screen
    // here; each one leads to refreshStats.
    replies_.show(code, {{-6, {"Multiplayer", "ErrorDivisionInContract"}, stats},
                         {-5, {"Multiplayer", "ErrorDivisionInvalid"}, stats},
                         {-4, {"Multiplayer", "ErrorBuffNotFound"}, stats},
                         {-3, {"Multiplayer", "ErrorDivisionInGame"}, stats},
                         {-2, {"Multiplayer", "ErrorDivisionNotFound"}, stats},
                         {ReplyCase::kOtherCodes, {"Multiplayer", "ErrorCreatingMatch"}, stats}});
}

void MultiplayerSelectFriendLayer::refreshData() {
    showBusy(text("Menus", "UpdatingAccount"));
    // Raised by two before either request goes out, so that the first reply cannot bring the count
    // to 0 while the second is still due.
    pendingReplies_ += 2;
    ServerLib::getInstance()->callRetrieveStat(
        this, engine::callfuncO_selector(&MultiplayerSelectFriendLayer::OnRetrieveStat));
    LobbyScreenParts::requestMatchList(
        this, engine::callfuncO_selector(&MultiplayerSelectFriendLayer::OnMatchMakingGameList));
}

// One of the two replies that refreshData waits for. The one that brings pendingReplies_ to 0
// calls challengeOK, whichever order they arrive in: 2 becomes 1 with the first and 0 with the
// second.
void MultiplayerSelectFriendLayer::OnRetrieveStat(engine::Ref* operation) {
    auto* answer = static_cast<SentOperation*>(operation);
    --pendingReplies_;
    if (answer->returnCode == ServerLib::kTimeoutReturnCode) {
        // A timeout repeats the request, so the reply just counted is owed again and the count
        // goes back up, for example from 2 to 1 to 2. The number of tries has no limit here.
        ++pendingReplies_;
        ServerLib::getInstance()->callRetrieveStat(
            this, engine::callfuncO_selector(&MultiplayerSelectFriendLayer::OnRetrieveStat));
        return;
    }
    // When show returns true the handler stops there; on false it goes on to the count as after a
    // success, without new data.
    if (answer->returnCode == 1) PlayerStatLayer::sharedLayer()->storeDataFromRetrieveStat(operation);
    else if (replies_.show(answer->returnCode)) return;
    if (pendingReplies_ <= 0) challengeOK(nullptr);
}

// The other awaited reply, with the same counting and the same repeat after a timeout. The count
// has already gone down when the error box appears, so a later stat reply can complete the
// challenge while the box still stands; challengeDone_ covers that case.
void MultiplayerSelectFriendLayer::OnMatchMakingGameList(engine::Ref* operation) {
    auto* answer = static_cast<SentOperation*>(operation);
    --pendingReplies_;
    if (answer->returnCode == ServerLib::kTimeoutReturnCode) {
        ++pendingReplies_;
        LobbyScreenParts::requestMatchList(
            this, engine::callfuncO_selector(&MultiplayerSelectFriendLayer::OnMatchMakingGameList));
        return;
    }
    if (answer->returnCode != 1) {
        // Stands over the busy layer as it is; the box's OK ends the
        // challenge. The box keeps this screen alive while it shows.
        replies_.show(answer->returnCode, {{ReplyCase::kOtherCodes,
                                            {"Multiplayer", "ErrorRetrievingMatchList"},
                                            engine::callfuncO_selector(&MultiplayerSelectFriendLayer::challengeOK),
                                            false}});
        return;
    }
    PlayerStatLayer::sharedLayer()->storeDataFromMatchMakingGameListRefresh(operation);
    if (pendingReplies_ <= 0) challengeOK(nullptr);
}

void MultiplayerSelectFriendLayer::challengeOK(engine::Ref* /*box*/) {
    // Both the completed refresh and the list's error box come here; the
    // lobby may have removed this screen after the first.
    KVGlobals::removeBusyLayerFromFirstSceneParent(engine::Director::sharedDirector()->getRunningScene());
    if (challengeDone_) return;
    // Set before the callback, so a second arrival, even from inside it, stops at the test above.
    // The parent hears of a challenge at most once.
    challengeDone_ = true;
    engine::RefPtr<MultiplayerSelectFriendLayer> keep(this);
    call(ok_);
}

// Runs after an error box. Unlike refreshData it leaves pendingReplies_ alone and asks for the
// stats only, since no challenge was made that would have to be completed.
void MultiplayerSelectFriendLayer::refreshStats(engine::Ref* /*box*/) {
    showBusy(text("Menus", "UpdatingAccount"));
    ServerLib::getInstance()->callRetrieveStat(
        this, engine::callfuncO_selector(&MultiplayerSelectFriendLayer::OnRetrieveStat2));
}

// Ends by taking the busy layer away and never calls the parent, so the player is back on this
// screen. A timeout asks again under the same busy layer.
void MultiplayerSelectFriendLayer::OnRetrieveStat2(engine::Ref* operation) {
    auto* answer = static_cast<SentOperation*>(operation);
    if (answer->returnCode == ServerLib::kTimeoutReturnCode) {
        ServerLib::getInstance()->callRetrieveStat(
            this, engine::callfuncO_selector(&MultiplayerSelectFriendLayer::OnRetrieveStat2));
        return;
    }
    if (answer->returnCode == 1) PlayerStatLayer::sharedLayer()->storeDataFromRetrieveStat(operation);
    else if (replies_.show(answer->returnCode)) return;
    KVGlobals::removeBusyLayerFromFirstSceneParent(this);
}

// --- adding and removing friends ---

void MultiplayerSelectFriendLayer::fadeInAddFriendLayer(engine::Ref* /*sender*/) {
    // A non-null pointer means that the popup is open or still fading out; further taps are
    // ignored until endFadeOutAddFriendLayer clears it.
    if (addFriendLayer_) return;
    addFriendLayer_ = MultiplayerAddFriendLayer::create();
    if (!addFriendLayer_) return;
    addFriendLayer_->setOKCallback(this, engine::callfuncO_selector(&MultiplayerSelectFriendLayer::OnAddFriendLayerOK));
    addFriendLayer_->setCancelCallback(
        this, engine::callfuncO_selector(&MultiplayerSelectFriendLayer::OnAddFriendLayerCancel));
    addFriendLayer_->setAnchorPoint({0.5f, 0.5f});
    addFriendLayer_->setPosition(width_ / 2, height_ / 2);
    addChild(addFriendLayer_, 100);
    KVGlobals::fadeInRecurse(addFriendLayer_, kFade);
    dimLayer_->setVisible(true);
    dimLayer_->setHandlerPriority(kDimPriority);
    dimLayer_->setTouchEnabled(true);
    // Starts clear and fades to 150 in step with the popup, whatever opacity the last closing
    // left.
    dimLayer_->setOpacity(0);
    dimLayer_->runAction(engine::FadeTo::create(kFade, 150));
}

void MultiplayerSelectFriendLayer::OnAddFriendLayerOK(engine::Ref* /*popup*/) {
    if (!addFriendLayer_) return;
    // Read first and kept in a member, as the popup is about to go and the request needs the name.
    friendInWork_ = addFriendLayer_->getFriendName();
    // A fade-in still running would go on raising the opacity after it is set to 0 below.
    dimLayer_->stopAllActions();
    dimLayer_->setVisible(false);
    dimLayer_->setTouchEnabled(false);
    dimLayer_->setOpacity(0);
    addFriendLayer_->setTouchEnabled(false);
    KVGlobals::fadeOutRecurse(addFriendLayer_, 0);
    // This call comes from the popup itself, so it is hidden at once but stays a child until the
    // delayed removal. The dim layer can go straight away because the busy layer takes over.
    LobbyScreenParts::callLater(this, kFade,
                                engine::callfunc_selector(&MultiplayerSelectFriendLayer::endFadeOutAddFriendLayer));
    showBusy(text("AddingFriend"));
    ServerLib::getInstance()->callFriendListAdd(
        friendInWork_, this, engine::callfuncO_selector(&MultiplayerSelectFriendLayer::OnFriendListAdd));
}

// Closes without a request. The popup and the dim layer fade together, and the dim layer keeps
// taking touches until endFadeOutAddFriendLayer, so nothing below can be tapped during the fade.
void MultiplayerSelectFriendLayer::OnAddFriendLayerCancel(engine::Ref* /*popup*/) {
    if (!addFriendLayer_) return;
    addFriendLayer_->setTouchEnabled(false);
    KVGlobals::fadeOutRecurse(addFriendLayer_, kFade);
    dimLayer_->stopAllActions();
    dimLayer_->runAction(engine::FadeTo::create(kFade, 0));
    LobbyScreenParts::callLater(this, kFade,
                                engine::callfunc_selector(&MultiplayerSelectFriendLayer::endFadeOutAddFriendLayer));
}

// Shared end of both closings. Switching off the dim layer again after OK does no harm, and
// clearing the pointer is what lets the popup open a second time.
void MultiplayerSelectFriendLayer::endFadeOutAddFriendLayer() {
    dimLayer_->setTouchEnabled(false);
    dimLayer_->setVisible(false);
    if (addFriendLayer_) {
        removeChild(addFriendLayer_, true);
        addFriendLayer_ = nullptr;
    }
}

// Gets no friend from the box; the name is the one tapAt left in friendInWork_ when it put up the
// question.
void MultiplayerSelectFriendLayer::onRemoveFriendConfirm(engine::Ref* /*box*/) {
    showBusy(text("RemovingFriend"));
    ServerLib::getInstance()->callFriendListRemove(
        friendInWork_, this, engine::callfuncO_selector(&MultiplayerSelectFriendLayer::OnFriendListRemove));
}

void MultiplayerSelectFriendLayer::OnFriendListAdd(engine::Ref* operation) {
    onFriendListChange(operation, "ErrorAddSelf", "ErrorFriendAlreadyAdded", "ErrorAddingFriend");
}

void MultiplayerSelectFriendLayer::OnFriendListRemove(engine::Ref* operation) {
    onFriendListChange(operation, "ErrorRemoveSelf", "ErrorFriendNotOnList", "ErrorRemovingFriend");
}

// Common end of adding and removing, which differ only in their error texts. Success does not
// touch friends_ but fetches the whole list again, and the busy layer stays up until
// onFriendsReply removes it. An error keeps the old list, and the box's button removes the busy
// layer.
void MultiplayerSelectFriendLayer::onFriendListChange(engine::Ref* operation, const char* selfError,
                                                      const char* listError, const char* otherError) {
    const int code = static_cast<SentOperation*>(operation)->returnCode;
    if (code == 1) {
        showBusy(text("UpdatingFriends"));
        ServerLib::getInstance()->callFriendListGetList(
            this, engine::callfuncO_selector(&MultiplayerSelectFriendLayer::OnFriendListGetList));
        return;
    }
    const auto done = engine::callfuncO_selector(&MultiplayerSelectFriendLayer::removeBusyLayerFromRunningScene);
    replies_.show(code, {{-4, {"Multiplayer", selfError}, done},
                         {-3, {"Multiplayer", listError}, done},
                         {-2, {"Multiplayer", "ErrorPlayerNotFound"}, done},
                         {ReplyCase::kOtherCodes, {"Multiplayer", otherError}, done}});
}

void MultiplayerSelectFriendLayer::cancelBtnTapped(engine::Ref* /*sender*/) {
    // The parent may remove this screen inside the callback; the reference keeps it alive until
    // the call has returned.
    engine::RefPtr<MultiplayerSelectFriendLayer> keep(this);
    call(cancel_);
}

void MultiplayerSelectFriendLayer::retrieveError(engine::Ref* /*box*/) {
    // Taken from the running scene, not from this node, which may no longer stand in it. It goes
    // before the callback, since the parent may change the scene there.
    KVGlobals::removeBusyLayerFromFirstSceneParent(engine::Director::sharedDirector()->getRunningScene());
    engine::RefPtr<MultiplayerSelectFriendLayer> keep(this);
    call(retrieveError_);
}

void MultiplayerSelectFriendLayer::removeBusyLayerFromRunningScene(engine::Ref* /*box*/) {
    KVGlobals::removeBusyLayerFromFirstSceneParent(engine::Director::sharedDirector()->getRunningScene());
}

void MultiplayerSelectFriendLayer::returnToLoginScene(engine::Ref* /*box*/) { KVGlobals::returnToLoginScene(); }

// --- touches ---

void MultiplayerSelectFriendLayer::registerWithTouchDispatcher() {
    // The last argument makes the dispatcher swallow each claimed touch. As ccTouchBegan claims
    // every touch it is offered, none goes on to delegates that come later in the order.
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

engine::Sprite* MultiplayerSelectFriendLayer::getTappedButton(engine::Touch* touch) const {
    return LobbyScreenParts::buttonAt(touch, removeButtons_);
}

void MultiplayerSelectFriendLayer::highlightButton(engine::Sprite* button) {
    // Only a row's remove button may reach presses_, whose callback gives the pressed node the
    // cancel button's pictures.
    if (!button || button->getTag() != KVGlobals::kFriendRowRemoveTag) return;
    presses_.press(button);
}

void MultiplayerSelectFriendLayer::unhighlightAllButtons() { presses_.releaseAll(); }

bool MultiplayerSelectFriendLayer::ccTouchBegan(engine::Touch* touch, engine::Event* /*event*/) {
    if (presses_.touchBegan()) highlightButton(getTappedButton(touch));
    return true;
}

void MultiplayerSelectFriendLayer::ccTouchMoved(engine::Touch* touch, engine::Event* /*event*/) {
    presses_.touchMoved(touch);
}

void MultiplayerSelectFriendLayer::ccTouchEnded(engine::Touch* touch, engine::Event* event) {
    // A tap can run code that lets go of this screen, and the press still has to be released
    // afterwards.
    engine::RefPtr<MultiplayerSelectFriendLayer> keep(this);
    if (presses_.touchEnded()) tapAt(touch);
    // Runs for drags as well as taps, so a button never stays in its pressed picture.
    ccTouchCancelled(touch, event);
}

void MultiplayerSelectFriendLayer::ccTouchCancelled(engine::Touch* /*touch*/, engine::Event* /*event*/) {
    presses_.touchCancelled();
}

void MultiplayerSelectFriendLayer::updateScrollingButtons(float /*elapsed*/) { scroller_.tick(); }

// Looks at the remove buttons before the rows. A button lies on its row, so the order and the
// early returns keep a tap on it from selecting the row as well.
void MultiplayerSelectFriendLayer::tapAt(engine::Touch* touch) {
    if (engine::Sprite* button = getTappedButton(touch)) {
        const std::size_t index = removeButtons_->indexOfObject(button);
        std::size_t accountIndex = 0;
        for (const MultiplayerFriend& f : friends_) {
            // A button's index counts only friends of kind 0, the ones that can be removed. With
            // kinds 0, 1, 0 the button at index 1 means the third friend: the first uses up index
            // 0, the second is skipped and the third matches. This needs the row template to add
            // buttons for the same friends in the same order.
            if (f.kind != 0) continue;
            if (accountIndex++ != index) continue;
            // Stored by name, not by index, because the answer to the box comes later and passes
            // no friend along.
            friendInWork_ = f.name;
            KVGlobals::messageBox(this, prompt("RemoveFriendPrompt", f.name), "NoBtn.png", "NoBtn_selected.png",
                                  nullptr, nullptr, "YesBtn.png", "YesBtn_selected.png", this,
                                  engine::callfuncO_selector(&MultiplayerSelectFriendLayer::onRemoveFriendConfirm), 1);
            return;
        }
        return;
    }
    // The rows are children of this screen, so their boxes and the converted point share one
    // coordinate space. A tap outside all rows changes nothing.
    const engine::Point point = convertToNodeSpace(touch->getLocation());
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i]->boundingBox().containsPoint(point)) {
            selectRow(static_cast<int>(i));
            return;
        }
}
