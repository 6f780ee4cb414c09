#include "lobby/MultiplayerLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include "app/JavaWrapperJNI.h"
#include "app/Localization.h"
#include "app/MusicManager.h"
#include "app/SettingsManager.h"
#include "app/TextUtils.h"
#include "battle/BattleScene.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "lobby/LobbyScreenParts.h"
#include "lobby/MultiplayerChallengeTypeLayer.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/ClippingLayer.h"
#include "ui/Create.h"
#include "ui/DissolveCurtain.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/Tab.h"
#include "ui/TouchCaptureLayerColor.h"

namespace {

constexpr const char* kLog = "MultiplayerLayer";
constexpr const char* kClick = "BRFD_SFX_Click_Select.caf";
constexpr const char* kListUpdated = "MatchmakingGameListUpdated";
constexpr const char* kListStart = "MatchmakingGameListStart";
constexpr const char* kListEnd = "MatchmakingGameListEnd";
constexpr const char* kListTimeout = "MatchmakingGameListTimeout";
constexpr const char* kMatchConcluded = "MatchConcluded";
constexpr int kDissolvePriority = -150;
constexpr int kPopupDissolvePriority = -148;

std::string text(const char* key) { return Localization()("Multiplayer", key, nullptr); }

// The normal and the pressed picture of the row buttons, by tag.
const std::map<int, std::pair<const char*, const char*>>& buttonImages() {
    static const std::map<int, std::pair<const char*, const char*>> images{
        {KVGlobals::kMatchRowAcceptTag, {"CompanyBanner_Accept_Unselected.png", "CompanyBanner_Accept_Selected.png"}},
        {KVGlobals::kMatchRowDeclineTag, {"CancelBtn.png", "CancelBtn_selected.png"}},
        {KVGlobals::kMatchRowRetractTag, {"RetractBtn.png", "RetractBtn_selected.png"}},
        {KVGlobals::kMatchRowViewTag, {"ViewBtn.png", "ViewBtn_selected.png"}},
    };
    return images;
}

engine::Size imageSize(const char* file) {
    engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(file);
    return texture ? texture->getContentSize() : engine::Size{};
}

// The screen is not the item's target: an item retains its target, and the
// screen holds its items.
engine::MenuItemSprite* imageItem(const char* normal, const char* selected, std::function<void()> tapped) {
    engine::Sprite* n = engine::Sprite::create(normal);
    engine::Sprite* s = engine::Sprite::create(selected);
    if (!n || !s) return nullptr;
    engine::MenuItemSprite* item = engine::MenuItemSprite::create(n, s);
    item->setCallback([tapped = std::move(tapped)](engine::MenuItem*) { tapped(); });
    return item;
}

bool isFinishedOrViewable(int status) { return (status >= 5 && status <= 8) || status == 13; }

}  // namespace

bool MultiplayerLayer::tabKeepsStatus(GamesFilter tab, int status) {
    switch (tab) {
        case GamesFilterInProgress: return status == 2 || status == 3;
        case GamesFilterWaiting: return status == 1 || status == 4;
        case GamesFilterCompleted: return status < 1 || status > 4;
    }
    return false;
}

std::vector<MatchSummary> MultiplayerLayer::matchesOfTab(const std::vector<MatchSummary>& all, GamesFilter tab) {
    std::vector<MatchSummary> kept;
    for (const MatchSummary& m : all)
        if (tabKeepsStatus(tab, m.status)) kept.push_back(m);
    if (tab == GamesFilterInProgress) std::stable_sort(kept.begin(), kept.end());
    else std::stable_sort(kept.begin(), kept.end(), MatchSummary::compareNewestFirst);
    return kept;
}

MultiplayerLayer::MultiplayerLayer()
    : scroller_(this, engine::schedule_selector(&MultiplayerLayer::updateScrollingButtons)),
      presses_(scroller_, [](engine::Node* button, bool pressed) {
          const auto found = buttonImages().find(button->getTag());
          if (found == buttonImages().end()) return;
          LobbyScreenParts::setSpriteImage(static_cast<engine::Sprite*>(button),
                                           pressed ? found->second.second : found->second.first);
      }) {}

MultiplayerLayer* MultiplayerLayer::create(int matchIDToOpen) {
    return createWith(new MultiplayerLayer(), &MultiplayerLayer::initWithMatch, matchIDToOpen);
}

MultiplayerLayer::~MultiplayerLayer() {
    engine::NotificationCenter::getInstance()->removeAllObservers(this);
    scroller_.clearItems();
    removeAllChildren();
    for (engine::Array* list : {acceptButtons_, declineButtons_, retractButtons_, viewButtons_})
        if (list) list->release();
    if (keptBattle_) keptBattle_->release();
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

bool MultiplayerLayer::initWithMatch(int matchIDToOpen) {
    if (!Layer::init()) return false;
    matchToOpen_ = matchIDToOpen;
    uiScale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    const float s = uiScale_;
    const engine::Size screen = LobbyScreenParts::screenSize();
    width_ = screen.width;
    height_ = screen.height;
    const float W = width_;
    const float H = height_;
    setContentSize({W, H});
    for (engine::Array** list : {&acceptButtons_, &declineButtons_, &retractButtons_, &viewButtons_}) {
        *list = engine::Array::create();
        (*list)->retain();
    }

    LobbyScreenParts::addBackground(this, {W, H}, 0);

    topBar_ = engine::Sprite::create("TopBarBG.png");
    if (!topBar_) return false;
    const float barHeight = topBar_->getContentSize().height;
    if (barHeight > 0) topBar_->setScale(1.8f * imageSize("Tab-Account.png").height / barHeight);
    topBar_->setAnchorPoint({0, 1});
    topBar_->setPosition(0, H);
    addChild(topBar_, 3);
    topBarScaledHeight_ = barHeight * topBar_->getScale();

    listArea_ = ClippingLayer::create({W, H - barHeight + 4 * s});
    if (!listArea_) return false;
    listArea_->setAnchorPoint({0, 0});
    listArea_->setPosition(0, 0);
    addChild(listArea_, 1);

    const engine::Size initiative = imageSize("Battlescene_Initiative-Normal.png");
    engine::LabelTTF* title = engine::LabelTTF::create(text("Title"), "nextel.ttf", 24 * s);
    title->setAnchorPoint({0, 0.5f});
    title->setPosition(0.2f * initiative.width, H - initiative.height / 3);
    if (engine::Sprite* stroke = KVGlobals::createStroke(title, 2.5f * s, {0, 0, 0})) addChild(stroke, 4);
    addChild(title, 4);

    randomButton_ = imageItem("Multiplayer-RandomBtn-Unselected.png", "Multiplayer-RandomBtn-Selected.png",
                              [this] { randomOpponentTapped(nullptr); });
    challengeButton_ = imageItem("Multiplayer-NewChallenge-Unselected.png", "Multiplayer-NewChallenge-Selected.png",
                                 [this] { challengeTapped(nullptr); });
    refreshButton_ = imageItem("Multiplayer-Refresh-Unselected.png", "Multiplayer-Refresh-Selected.png",
                               [this] { refreshMatchesCanTimeout(nullptr); });
    if (!randomButton_ || !challengeButton_ || !refreshButton_) return false;
    randomButton_->setScale(0.8f);
    challengeButton_->setScale(0.8f);
    refreshButton_->setScale(1.5f);
    const float buttonY =
        H - topBarScaledHeight_ + 0.4f * randomButton_->getContentSize().height * randomButton_->getScale() + 2 * s;
    const float sideX = (W / 2 - refreshButton_->getContentSize().width * refreshButton_->getScale() / 2) / 2;
    randomButton_->setPosition(sideX, buttonY);
    challengeButton_->setPosition(W - sideX, buttonY);
    refreshButton_->setPosition(W / 2, buttonY);
    MenuWithPriority* menu = MenuWithPriority::create(kMenuPriority, randomButton_, challengeButton_, refreshButton_,
                                                      static_cast<engine::MenuItem*>(nullptr));
    menu->setTapDownSound(kClick);
    menu->setPosition(0, 0);
    addChild(menu, 4);

    const char* tabImages[3] = {"Tab-InProgress.png", "Tab-Waiting.png", "Tab-Completed.png"};
    float tabX = W + imageSize("Bubble_interior.png").width;
    tabs_.assign(3, nullptr);
    for (int t = 2; t >= 0; --t) {
        engine::Sprite* content = engine::Sprite::create(tabImages[t]);
        if (!content) return false;
        const float tabWidth = content->getContentSize().width;
        Tab* tab = Tab::create(0, 0, 1, content, kMenuPriority, this,
                               engine::callfuncO_selector(&MultiplayerLayer::tabTapped));
        if (!tab) return false;
        tab->setAnchorPoint({1, 1});
        tab->setTag(t);
        tab->setTabVisible(false);
        tab->setPosition(tabX, H);
        addChild(tab, 20);
        tabs_[static_cast<std::size_t>(t)] = tab;
        tabX -= 1.1f * tabWidth;
    }

    dissolveLayer_ = LobbyScreenParts::addDimLayer(this, kDissolvePriority, kDissolveZ);

    setTouchEnabled(true);
    curtain_ = DissolveCurtain::create({{0, 0}, {W, H}}, DissolveCurtain::kTileSide * s);
    addChild(curtain_, DissolveCurtain::kZOrder);

    scroller_.setBounds(H - topBarScaledHeight_ - 10 * s, 10 * s);

    engine::NotificationCenter* centre = engine::NotificationCenter::getInstance();
    centre->addObserver(this, engine::callfuncO_selector(&MultiplayerLayer::OnMatchmakingGameListUpdated), kListUpdated,
                        nullptr);
    centre->addObserver(this, engine::callfuncO_selector(&MultiplayerLayer::OnMatchmakingGameListStart), kListStart,
                        nullptr);
    centre->addObserver(this, engine::callfuncO_selector(&MultiplayerLayer::OnMatchmakingGameListTimeout), kListTimeout,
                        nullptr);
    centre->addObserver(this, engine::callfuncO_selector(&MultiplayerLayer::OnMatchmakingGameListEnd), kListEnd,
                        nullptr);
    centre->addObserver(this, engine::callfuncO_selector(&MultiplayerLayer::OnMatchConcluded), kMatchConcluded,
                        nullptr);
    currentTab_ = GamesFilterInProgress;
    return true;
}

const std::vector<engine::LayerColor*>& MultiplayerLayer::getDissolveTiles() const { return curtain_->getTiles(); }

std::string MultiplayerLayer::describe() const {
    return Layer::describe() + " match=" + std::to_string(matchToOpen_) + " tab=" + std::to_string(currentTab_);
}

Tab* MultiplayerLayer::getTab(GamesFilter tab) const {
    const auto index = static_cast<std::size_t>(tab);
    return index < tabs_.size() ? tabs_[index] : nullptr;
}

// --- the tabs ---

void MultiplayerLayer::selectTab(GamesFilter tab, float moveDuration, bool force) {
    if (tab == currentTab_ && !force) return;
    currentTab_ = tab;
    const float s = uiScale_;
    const float W = width_;
    const float H = height_;

    for (Tab* t : tabs_) {
        const float border = t->getBorderThickness();
        const engine::Point place{t->getPosition().x, t->getTag() == tab ? H + border : H + 2.5f * border};
        if (moveDuration > 0) t->runAction(engine::MoveTo::create(moveDuration, place));
        else t->setPosition(place);
    }

    for (engine::Node* row : rows_) listArea_->removeChild(row, true);
    scroller_.clearItems();
    presses_.forget();
    rows_.clear();
    for (engine::Array* list : {acceptButtons_, declineButtons_, retractButtons_, viewButtons_})
        list->removeAllObjects();
    scroller_.stopGlide();
    removeChildByTag(kNoMatchesTag, true);

    PlayerStatLayer* stats = PlayerStatLayer::sharedLayer();
    shownMatches_ = matchesOfTab(stats->matchSummaries, tab);

    engine::Point cursor{W / 2, H - topBarScaledHeight_ - 10 * s};
    const float widest =
        0.8f * (engine::Director::sharedDirector()->getWinSize().width - stats->getContentSize().width);
    auto fit = [&](engine::Node* row) {
        const float rowWidth = row->getContentSize().width * row->getScale();
        if (rowWidth > widest && row->getContentSize().width > 0) row->setScale(widest / row->getContentSize().width);
    };
    if (tab == GamesFilterInProgress && stats->randomChallengesInProgress >= 1) {
        engine::Sprite* row = KVGlobals::addMatchSummaryTemplateToLayer(
            listArea_, cursor, 400, kRowZ, nullptr, {32, 32, 32, 255}, nullptr, nullptr, nullptr, nullptr);
        if (row) {
            fit(row);
            rows_.push_back(row);
            cursor.y += 3 * s;
        }
    }
    for (const MatchSummary& match : shownMatches_) {
        engine::Sprite* row =
            KVGlobals::addMatchSummaryTemplateToLayer(listArea_, cursor, 400, kRowZ, &match, {32, 32, 32, 255},
                                                      acceptButtons_, declineButtons_, retractButtons_, viewButtons_);
        if (!row) continue;
        fit(row);
        if (match.status == 6 || match.status == 7) row->setColor({155, 150, 150});
        else if (match.status == 5 || match.status == 8) row->setColor({200, 180, 90});
        rows_.push_back(row);
        cursor.y += 3 * s;
    }
    scroller_.setItems(rows_);

    if (rows_.empty()) {
        engine::LabelTTF* label = engine::LabelTTF::create(text("NoMatches"), "nextel.ttf", 16 * s);
        label->setAnchorPoint({0.5f, 0.5f});
        label->setPosition(W / 2, (H - topBarScaledHeight_) / 2);
        addChild(label, kRowZ, kNoMatchesTag);
    }
}

void MultiplayerLayer::tabTapped(engine::Ref* tab) {
    MusicManager::sharedInstance()->playSoundEffect(kClick);
    auto* node = dynamic_cast<engine::Node*>(tab);
    if (!node) return;
    selectTab(static_cast<GamesFilter>(node->getTag()), 0.1f, false);
}

void MultiplayerLayer::randomOpponentTapped(engine::Ref* /*sender*/) {
    if (PlayerStatLayer::sharedLayer()->randomChallengesInProgress >= 1) {
        KVGlobals::messageBox(this, text("RandomOpponentInProgress"), "OkBtn.png", "OkBtn_selected.png", nullptr,
                              nullptr);
        return;
    }
    fadeInSelectFriendLayer(OpponentTypeRandom, "", -1);
}

void MultiplayerLayer::challengeTapped(engine::Ref* /*sender*/) {
    if (challengePopup_) return;
    challengePopup_ = MultiplayerChallengeTypeLayer::create();
    if (!challengePopup_) return;
    challengePopup_->setNamedCallback(this, engine::callfuncO_selector(&MultiplayerLayer::onSelectChallengeTypeNamed));
    challengePopup_->setZKNCallback(this, engine::callfuncO_selector(&MultiplayerLayer::onSelectChallengeTypeZKN));
    challengePopup_->setFacebookCallback(this,
                                         engine::callfuncO_selector(&MultiplayerLayer::onSelectChallengeTypeFacebook));
    challengePopup_->setCancelCallback(this,
                                       engine::callfuncO_selector(&MultiplayerLayer::onSelectChallengeTypeCancel));
    challengePopup_->setAnchorPoint({0.5f, 0.5f});
    challengePopup_->setPosition(width_ / 2, height_ / 2);
    addChild(challengePopup_, kChallengePopupZ);
    KVGlobals::fadeInRecurse(challengePopup_, kFade);
    dissolveLayer_->setHandlerPriority(kPopupDissolvePriority);
    dissolveLayer_->setTouchEnabled(true);
    dissolveLayer_->setOpacity(0);
}

void MultiplayerLayer::refreshMatchesCanTimeout(engine::Ref* /*sender*/) {
    busy(text("UpdatingMatches"));
    LobbyScreenParts::requestMatchList(this,
                                       engine::callfuncO_selector(&MultiplayerLayer::OnMatchMakingGameListCanTimeout));
}

void MultiplayerLayer::OnMatchMakingGameListCanTimeout(engine::Ref* operation) {
    const int code = static_cast<SentOperation*>(operation)->returnCode;
    if (code == 1) {
        PlayerStatLayer::sharedLayer()->storeDataFromMatchMakingGameListRefresh(operation);
        KVGlobals::removeBusyLayerFromFirstSceneParent(this);
        return;
    }
    replies_.show(code, {listFailed()});
}

ReplyCase MultiplayerLayer::listFailed() {
    return {ReplyCase::kOtherCodes,
            {"Multiplayer", "ErrorRetrievingMatchList"},
            engine::callfuncO_selector(&MultiplayerLayer::removeBusyLayerFromRunningScene),
            false};
}

// --- rows ---

void MultiplayerLayer::busy(const std::string& words, bool animation) {
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, words, animation);
}

void MultiplayerLayer::promptForRow(const std::string& key, engine::SEL_CallFuncO yes) {
    busy("", false);
    const std::string words =
        cutUtf8(Localization::format(text(key.c_str()), selectedMatch_.opponentName), kPromptBytes);
    KVGlobals::messageBox(this, words, "NoBtn.png", "NoBtn_selected.png", this,
                          engine::callfuncO_selector(&MultiplayerLayer::removeBusyLayerFromRunningScene), "YesBtn.png",
                          "YesBtn_selected.png", this, yes, 1);
}

void MultiplayerLayer::tapAt(engine::Touch* touch) {
    engine::Array* lists[4] = {acceptButtons_, declineButtons_, retractButtons_, viewButtons_};
    for (int kind = 0; kind < 4; ++kind) {
        std::size_t i = 0;
        if (!LobbyScreenParts::buttonAt(touch, lists[kind], &i)) continue;
        if (i >= shownMatches_.size()) return;
        selectedMatch_ = shownMatches_[i];
        switch (kind) {
            case 0:
                fadeInSelectFriendLayer(OpponentTypeAccept, selectedMatch_.opponentName, selectedMatch_.requestId);
                return;
            case 1:
                promptForRow("DeclineMatchPrompt", engine::callfuncO_selector(&MultiplayerLayer::onDeclineMatchPrompt));
                return;
            case 2:
                promptForRow("RetractMatchPrompt", engine::callfuncO_selector(&MultiplayerLayer::onRetractMatchPrompt));
                return;
            default:
                promptForRow(isFinishedOrViewable(selectedMatch_.status) ? "ViewBattlePrompt" : "EnterBattlePrompt",
                             engine::callfuncO_selector(&MultiplayerLayer::onBattleMatchPrompt));
                return;
        }
    }
}

void MultiplayerLayer::onDeclineMatchPrompt(engine::Ref* /*box*/) {
    busy(text("DecliningMatch"));
    ServerLib::getInstance()->callMatchMakingDecline(
        selectedMatch_.requestId, this, engine::callfuncO_selector(&MultiplayerLayer::OnMatchMakingGameDecline));
}

void MultiplayerLayer::onRetractMatchPrompt(engine::Ref* /*box*/) {
    busy(text("RetractingMatch"));
    ServerLib::getInstance()->callMatchMakingRetract(
        selectedMatch_.requestId, this, engine::callfuncO_selector(&MultiplayerLayer::OnMatchMakingGameRetract));
}

void MultiplayerLayer::onBattleMatchPrompt(engine::Ref* /*box*/) {
    busy(text("RetrievingMatch"));
    ServerLib::getInstance()->callMatchGet(selectedMatch_.matchId, this,
                                           engine::callfuncO_selector(&MultiplayerLayer::OnMatchGet));
}

void MultiplayerLayer::OnMatchMakingGameDecline(engine::Ref* operation) {
    onRowAnswer(operation, "ErrorDeclineMatch", nullptr);
}

void MultiplayerLayer::OnMatchMakingGameRetract(engine::Ref* operation) {
    onRowAnswer(operation, "ErrorRetractMatch", "ErrorRetractMatchRetractTimer");
}

void MultiplayerLayer::onRowAnswer(engine::Ref* operation, const char* failedKey, const char* tooSoonKey) {
    statisticsStale_ = true;
    const int code = static_cast<SentOperation*>(operation)->returnCode;
    if (code == 1) {
        refreshMatches();
        return;
    }
    const auto refresh = engine::callfuncO_selector(&MultiplayerLayer::refreshMatches);
    replies_.show(code, {{-2, {"Multiplayer", "ErrorRetractMatchNotFound"}, refresh},
                         {-3, {"Multiplayer", "ErrorRetractMatchNotFound"}, refresh},
                         {-4, {"Multiplayer", tooSoonKey ? tooSoonKey : failedKey}, refresh},
                         {ReplyCase::kOtherCodes, {"Multiplayer", failedKey}, refresh}});
}

// --- opening a match ---

void MultiplayerLayer::OnMatchGet(engine::Ref* operation) {
    PlayerStatLayer* stats = PlayerStatLayer::sharedLayer();
    if (stats->getSceneTarget() == SceneTargetMultiplayerMatch) stats->setSceneTarget(SceneTargetNone, 0);
    auto* answer = static_cast<SentOperation*>(operation);
    const auto refresh = engine::callfuncO_selector(&MultiplayerLayer::refreshMatches);
    const ReplyCase notRetrieved{ReplyCase::kOtherCodes, {"Multiplayer", "ErrorRetrievingMatch"}, refresh};
    if (answer->returnCode != 1) {
        replies_.show(answer->returnCode, {{-2, {"Multiplayer", "ErrorMatchNotFound"}, refresh},
                                           {-3, {"Multiplayer", "ErrorMatchNotOwned"}, refresh},
                                           notRetrieved});
        return;
    }
    engine::Scene* battle = BattleScene::scene(answer);
    // A reply the battle could not be built from opens nothing.
    if (!battle || !battle->getChildByTag(BattleScene::kLayerTag)) {
        engine::platform::log(engine::platform::LogLevel::Warn, kLog, "the match could not be opened");
        replies_.showBox(notRetrieved);
        return;
    }
    if (isOnRunningScene()) pushBattle(battle);
    else keepBattle(battle);
}

void MultiplayerLayer::pushBattle(engine::Scene* battle) {
    // The busy layer stays: the refresh on return removes it.
    battlePushed_ = true;
    engine::Director::sharedDirector()->pushScene(battle);
}

void MultiplayerLayer::keepBattle(engine::Scene* battle) {
    if (keptBattle_) keptBattle_->release();
    keptBattle_ = battle;
    keptBattle_->retain();
    // Once the entry transition has passed nothing else would push it.
    if (entryTransitionDone_) schedule(engine::schedule_selector(&MultiplayerLayer::pushKeptBattleWhenRunning), 0);
}

void MultiplayerLayer::pushKeptBattleWhenRunning(float /*elapsed*/) {
    if (!keptBattle_) {
        unschedule(engine::schedule_selector(&MultiplayerLayer::pushKeptBattleWhenRunning));
        return;
    }
    if (isOnRunningScene()) {
        unschedule(engine::schedule_selector(&MultiplayerLayer::pushKeptBattleWhenRunning));
        OnEnterLoadBattleSceneDelayed();
    }
}

bool MultiplayerLayer::isOnRunningScene() const {
    engine::Scene* running = engine::Director::sharedDirector()->getRunningScene();
    return running && KVGlobals::getFirstSceneParent(const_cast<MultiplayerLayer*>(this)) == running;
}

void MultiplayerLayer::OnEnterLoadBattleSceneDelayed() {
    if (!keptBattle_) return;
    engine::Scene* battle = keptBattle_;
    keptBattle_ = nullptr;
    pushBattle(battle);
    battle->release();
}

void MultiplayerLayer::removeBusyLayerFromRunningScene(engine::Ref* /*box*/) {
    KVGlobals::removeBusyLayerFromFirstSceneParent(engine::Director::sharedDirector()->getRunningScene());
}

void MultiplayerLayer::returnToLoginScene(engine::Ref* /*box*/) { KVGlobals::returnToLoginScene(); }

// --- the silent refresh ---

void MultiplayerLayer::refreshMatches(engine::Ref* /*sender*/) {
    busy(text("UpdatingMatches"));
    ++pendingReplies_;
    LobbyScreenParts::requestMatchList(this, engine::callfuncO_selector(&MultiplayerLayer::OnMatchMakingGameList));
    if (statisticsStale_) {
        statisticsStale_ = false;
        ++pendingReplies_;
        ServerLib::getInstance()->callRetrieveStat(this, engine::callfuncO_selector(&MultiplayerLayer::OnRetrieveStat));
    }
}

void MultiplayerLayer::refreshDone() {
    if (pendingReplies_ > 0) return;
    KVGlobals::removeBusyLayerFromFirstSceneParent(this);
    if (ratingDue_) {
        ratingDue_ = false;
        JavaWrapperJNI::showRatingAlertJni();
    }
}

void MultiplayerLayer::OnMatchMakingGameList(engine::Ref* operation) {
    --pendingReplies_;
    const int code = static_cast<SentOperation*>(operation)->returnCode;
    if (code == 1) {
        PlayerStatLayer::sharedLayer()->storeDataFromMatchMakingGameListRefresh(operation);
        refreshDone();
    } else if (code == ServerLib::kTimeoutReturnCode) {
        // Sent again until an answer comes.
        ++pendingReplies_;
        LobbyScreenParts::requestMatchList(this, engine::callfuncO_selector(&MultiplayerLayer::OnMatchMakingGameList));
    } else {
        replies_.show(code, {listFailed()});
    }
}

void MultiplayerLayer::OnRetrieveStat(engine::Ref* operation) {
    --pendingReplies_;
    const int code = static_cast<SentOperation*>(operation)->returnCode;
    if (code == ServerLib::kTimeoutReturnCode) {
        ++pendingReplies_;
        ServerLib::getInstance()->callRetrieveStat(this, engine::callfuncO_selector(&MultiplayerLayer::OnRetrieveStat));
        return;
    }
    if (code == 1) PlayerStatLayer::sharedLayer()->storeDataFromRetrieveStat(operation);
    else if (replies_.show(code)) return;
    refreshDone();
}

// --- notifications ---

void MultiplayerLayer::OnMatchmakingGameListUpdated(engine::Ref* /*object*/) {
    if (isRunning()) selectTab(currentTab_, 0, true);
}
void MultiplayerLayer::OnMatchmakingGameListStart(engine::Ref* /*object*/) {}
void MultiplayerLayer::OnMatchmakingGameListEnd(engine::Ref* /*object*/) {}
void MultiplayerLayer::OnMatchmakingGameListTimeout(engine::Ref* /*object*/) {}
void MultiplayerLayer::OnMatchConcluded(engine::Ref* /*object*/) { statisticsStale_ = true; }

// --- the opponent choice ---

void MultiplayerLayer::fadeInSelectFriendLayer(OpponentType mode, const std::string& name, int requestId) {
    if (selectFriendLayer_) return;
    stopActionByTag(kDissolveActionTag);
    runDissolveStep(engine::callfunc_selector(&MultiplayerLayer::showDissolve),
                    engine::callfunc_selector(&MultiplayerLayer::midTransitionToSelectFriendLayer));
    selectFriendLayer_ = MultiplayerSelectFriendLayer::create(mode, name, requestId);
    if (selectFriendLayer_) {
        selectFriendLayer_->setVisible(false);
        selectFriendLayer_->setOKCallback(this, engine::callfuncO_selector(&MultiplayerLayer::onSelectFriendLayerOK));
        selectFriendLayer_->setCancelCallback(this,
                                              engine::callfuncO_selector(&MultiplayerLayer::onSelectFriendLayerCancel));
        selectFriendLayer_->setRetrieveErrorCallback(
            this, engine::callfuncO_selector(&MultiplayerLayer::onSelectFriendLayerRetrieveError));
        addChild(selectFriendLayer_, kSelectFriendZ);
    }
    dissolveLayer_->setHandlerPriority(kDissolvePriority);
    dissolveLayer_->setTouchEnabled(true);
}

void MultiplayerLayer::midTransitionToSelectFriendLayer() {
    if (selectFriendLayer_) selectFriendLayer_->setVisible(true);
    runDissolveStep(engine::callfunc_selector(&MultiplayerLayer::hideDissolve),
                    engine::callfunc_selector(&MultiplayerLayer::endTransitionToSelectFriendLayer));
    dissolveLayer_->setTouchEnabled(false);
}

void MultiplayerLayer::endTransitionToSelectFriendLayer() {}

void MultiplayerLayer::fadeOutSelectFriendLayer() {
    stopActionByTag(kDissolveActionTag);
    runDissolveStep(engine::callfunc_selector(&MultiplayerLayer::showDissolve),
                    engine::callfunc_selector(&MultiplayerLayer::midTransitionFromSelectFriendLayer));
    dissolveLayer_->setHandlerPriority(kDissolvePriority);
    dissolveLayer_->setTouchEnabled(true);
}

void MultiplayerLayer::midTransitionFromSelectFriendLayer() {
    if (selectFriendLayer_) {
        removeChild(selectFriendLayer_, true);
        selectFriendLayer_ = nullptr;
    }
    runDissolveStep(engine::callfunc_selector(&MultiplayerLayer::hideDissolve),
                    engine::callfunc_selector(&MultiplayerLayer::endTransitionFromSelectFriendLayer));
}

void MultiplayerLayer::endTransitionFromSelectFriendLayer() { dissolveLayer_->setTouchEnabled(false); }

void MultiplayerLayer::runDissolveStep(engine::SEL_CallFunc tiles, engine::SEL_CallFunc next) {
    engine::Action* sequence = runAction(engine::Sequence::create(
        engine::CallFunc::create(this, tiles), engine::DelayTime::create(kFade), engine::CallFunc::create(this, next)));
    sequence->setTag(kDissolveActionTag);
}

void MultiplayerLayer::showDissolve() { curtain_->show(); }

void MultiplayerLayer::hideDissolve() { curtain_->hide(); }

void MultiplayerLayer::onSelectFriendLayerOK(engine::Ref* /*screen*/) {
    if (!selectFriendLayer_) return;
    removeChild(selectFriendLayer_, true);
    selectFriendLayer_ = nullptr;
}

void MultiplayerLayer::onSelectFriendLayerRetrieveError(engine::Ref* screen) { onSelectFriendLayerOK(screen); }

void MultiplayerLayer::onSelectFriendLayerCancel(engine::Ref* /*screen*/) { fadeOutSelectFriendLayer(); }

// --- the challenge popup ---

void MultiplayerLayer::closeChallengePopup() {
    if (!challengePopup_) return;
    challengePopup_->setTouchEnabled(false);
    KVGlobals::fadeOutRecurse(challengePopup_, kFade);
}

void MultiplayerLayer::onSelectChallengeTypeNamed(engine::Ref* /*popup*/) {
    if (challengePopup_) chooseOpponent(OpponentTypeNamed, challengePopup_->getOpponentName());
}

void MultiplayerLayer::onSelectChallengeTypeZKN(engine::Ref* /*popup*/) {
    if (challengePopup_) chooseOpponent(OpponentTypeAccountFriends, "");
}

void MultiplayerLayer::onSelectChallengeTypeFacebook(engine::Ref* /*popup*/) {
    if (challengePopup_) chooseOpponent(OpponentTypeFacebookFriends, "");
}

void MultiplayerLayer::chooseOpponent(OpponentType mode, const std::string& name) {
    chosenMode_ = mode;
    chosenName_ = name;
    closeChallengePopup();
    LobbyScreenParts::callLater(this, kFade, engine::callfunc_selector(&MultiplayerLayer::openChosenOpponentChoice));
}

void MultiplayerLayer::openChosenOpponentChoice() {
    fadeInSelectFriendLayer(chosenMode_, chosenName_, -1);
    if (challengePopup_) {
        removeChild(challengePopup_, true);
        challengePopup_ = nullptr;
    }
}

void MultiplayerLayer::onSelectChallengeTypeCancel(engine::Ref* /*popup*/) {
    if (!challengePopup_) return;
    closeChallengePopup();
    dissolveLayer_->runAction(engine::FadeTo::create(kFade, 0));
    LobbyScreenParts::callLater(this, kFade, engine::callfunc_selector(&MultiplayerLayer::endCloseChallengeTypeLayer));
}

void MultiplayerLayer::endCloseChallengeTypeLayer() {
    dissolveLayer_->setTouchEnabled(false);
    dissolveLayer_->setVisible(false);
    if (challengePopup_) {
        removeChild(challengePopup_, true);
        challengePopup_ = nullptr;
    }
}

// --- entering ---

void MultiplayerLayer::onEnter() {
    Layer::onEnter();
    entryTransitionDone_ = false;
    selectTab(currentTab_, 0, true);
    PlayerStatLayer* stats = PlayerStatLayer::sharedLayer();
    if (stats->getSceneTarget() == SceneTargetMultiplayerLobby) stats->setSceneTarget(SceneTargetNone, 0);
    if (matchToOpen_ >= 1) {
        runAction(engine::CallFunc::create(this, engine::callfunc_selector(&MultiplayerLayer::onEnterPart2)));
        return;
    }
    if (battlePushed_) {
        battlePushed_ = false;
        SettingsManager* settings = SettingsManager::sharedInstance();
        settings->setNumMatchExited(settings->getNumMatchExited() + 1);
        settings->Flush();
        if (settings->shouldShowRatingAlert()) ratingDue_ = true;
        refreshMatches();
    }
}

void MultiplayerLayer::onEnterPart2() {
    busy(text("RetrievingMatch"));
    const int match = matchToOpen_;
    matchToOpen_ = -1;
    ServerLib::getInstance()->callMatchGet(match, this, engine::callfuncO_selector(&MultiplayerLayer::OnMatchGet));
}

void MultiplayerLayer::onEnterTransitionDidFinish() {
    Layer::onEnterTransitionDidFinish();
    entryTransitionDone_ = true;
    if (keptBattle_)
        runAction(engine::CallFunc::create(
            this, engine::callfunc_selector(&MultiplayerLayer::OnEnterLoadBattleSceneDelayed)));
}

// --- touches ---

void MultiplayerLayer::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

bool MultiplayerLayer::inTouchArea(const engine::Touch* touch) const {
    if (!topBar_) return true;
    return !topBar_->boundingBox().containsPoint(convertToNodeSpace(touch->getLocation()));
}

engine::Sprite* MultiplayerLayer::getTappedButton(engine::Touch* touch) const {
    for (engine::Array* list : {acceptButtons_, declineButtons_, retractButtons_, viewButtons_})
        if (engine::Sprite* button = LobbyScreenParts::buttonAt(touch, list)) return button;
    return nullptr;
}

void MultiplayerLayer::highlightButton(engine::Sprite* button) {
    if (!button) return;
    const auto found = buttonImages().find(button->getTag());
    if (found == buttonImages().end()) return;
    presses_.press(button);
}

void MultiplayerLayer::unhighlightAllButtons() { presses_.releaseAll(); }

bool MultiplayerLayer::ccTouchBegan(engine::Touch* touch, engine::Event* /*event*/) {
    if (inTouchArea(touch) && presses_.touchBegan()) highlightButton(getTappedButton(touch));
    return true;
}

void MultiplayerLayer::ccTouchMoved(engine::Touch* touch, engine::Event* /*event*/) {
    if (!inTouchArea(touch)) return;
    presses_.touchMoved(touch);
}

void MultiplayerLayer::ccTouchEnded(engine::Touch* touch, engine::Event* event) {
    engine::RefPtr<MultiplayerLayer> keep(this);
    if (inTouchArea(touch) && presses_.touchEnded()) tapAt(touch);
    ccTouchCancelled(touch, event);
}

void MultiplayerLayer::ccTouchCancelled(engine::Touch* /*touch*/, engine::Event* /*event*/) {
    presses_.touchCancelled();
}

void MultiplayerLayer::updateScrollingButtons(float /*elapsed*/) { scroller_.tick(); }
