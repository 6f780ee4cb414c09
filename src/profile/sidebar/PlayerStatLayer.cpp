/*
 * Runs the sidebar as one shared layer that lives for the whole run and is moved between scenes.
 * Entering a scene rebuilds its buttons from the profile's data, and each node built is also
 * handed to the scroller, which moves the column. A touch passes through the scroller first, and
 * only when that accepts it as a press does the button under it act, by opening a screen, asking a
 * question or calling the Java side. Server replies take another path: they are unpacked here and
 * stored in the profile, and some then post a notification or send a follow-up request. Counts of
 * requests in flight, kept in the profile and driven by notifications, decide where the list rests
 * and whether another request may go out.
 */
#include "profile/sidebar/PlayerStatLayer.h"

#include <algorithm>
#include <cmath>

#include "app/AppServices.h"
#include "app/FacebookWrapper.h"
#include "app/JavaWrapperJNI.h"
#include "app/Localization.h"
#include "app/MusicManager.h"
#include "app/SettingsManager.h"
#include "app/SpriteSheetManager.h"
#include "app/StoreWrapper_JNI.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "profile/CatalogFiles.h"
#include "ui/KVGlobals.h"
#include "ui/PressTracker.h"
#include "ui/ScreenFactory.h"
#include "ui/TouchCaptureLayerColor.h"

namespace {

using engine::platform::LogLevel;
using engine::platform::logf;

constexpr const char* kTag = "PlayerStatLayer";
constexpr const char* kLoadingSheet = "LoadingAnim.plist";
constexpr const char* kFont = "nextel.ttf";
constexpr const char* kClickSound = "BRFD_SFX_Click_Select.caf";
constexpr const char* kColumnWidthImage = "Sidebar-Multiplayer-Unselected.png";

// A picture the sidebar needs. A missing one is logged and an empty sprite
// of no size stands in, so the layout goes on without it.
engine::Sprite* picture(const std::string& file) {
    engine::Sprite* sprite = engine::Sprite::create(file);
    if (sprite && sprite->getTexture()) return sprite;
    logf(LogLevel::Error, kTag, "no \"%s\": the sidebar goes on without it", file.c_str());
    return sprite ? sprite : engine::Sprite::create();
}

// The reply a callback was handed; null when the object is not one.
const SentOperation* asReply(engine::Ref* object) { return dynamic_cast<const SentOperation*>(object); }

// An object that is no reply reads as return code 0 with null parameters, so the storing methods
// below need no null check of their own before they ask the profile.
int returnCodeOf(const SentOperation* reply) { return reply ? reply->returnCode : 0; }
const RT::Hashtable* parametersOf(const SentOperation* reply) { return reply ? reply->parameters : nullptr; }

// The lower edge in the parent's coordinates: the anchor says how much of the scaled height lies
// below the position. With y 60, height 100, scale 0.5 and anchor 0.5 it is 60 - 25 = 35.
float bottomEdge(const engine::Node* node) {
    return node->getPositionY() - node->getContentSize().height * node->getScaleY() * node->getAnchorPoint().y;
}

// The middle in the node's own unscaled coordinates, which is the space its children are placed
// in; the node's scale then applies to them by itself.
engine::Point centreOf(const engine::Node* node) {
    return {node->getContentSize().width / 2, node->getContentSize().height / 2};
}

}  // namespace

PlayerStatLayer* PlayerStatLayer::sharedLayer() {
    AppServices& run = AppServices::current();
    if (PlayerStatLayer* layer = run.find<PlayerStatLayer>()) return layer;
    // Kept for the whole run: the reference of `new` goes with it.
    PlayerStatLayer* layer = run.hold(new PlayerStatLayer(), [](PlayerStatLayer* sidebar) {
        // Its cleanup keeps the scroll update; the end of the run must not.
        sidebar->unscheduleAllSelectors();
        // Leaving the parent gives up the parent's reference while the one from `new` still holds
        // the layer, so the object stays alive until the release on the next line.
        sidebar->removeFromParentAndCleanup(true);
        sidebar->release();
    });
    layer->init();
    // The catalogs' cache files live in the Java side's cache folder;
    // start-up makes this layer before any login reads them.
    CatalogFiles::setCacheFolderProvider(&JavaWrapperJNI::getAndroidCachesFolderPathJni);
    return layer;
}

// The layer is dropped before the profile is reset, because its methods work on the profile's
// data.
void PlayerStatLayer::purgeSharedLayer() {
    AppServices::current().drop<PlayerStatLayer>();
    PlayerProfile::resetSharedProfile();
}

PlayerStatLayer::PlayerStatLayer()
    : scroller_(this, engine::schedule_selector(&PlayerStatLayer::updateScrollingButtons)) {
    // The busy layer's loading animations; kept loaded for the whole run.
    SpriteSheetManager::loadSpriteSheet(kLoadingSheet);
}

PlayerStatLayer::~PlayerStatLayer() {
    // The six observers added in init name this object as their target. They have to go before its
    // memory does, or a later notification would call into a destroyed layer.
    engine::NotificationCenter::getInstance()->removeAllObservers(this);
    SpriteSheetManager::unloadSpriteSheet(kLoadingSheet);
}

bool PlayerStatLayer::init() {
    if (!engine::Layer::init()) return false;

    uiScale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    window_ = engine::Director::sharedDirector()->getWinSize();
    // The banner button has the same picture in both states, so pressing it swaps nothing visible.
    // The loop below builds the other names from one word: "Store" gives
    // "Sidebar-Store-Unselected.png" and "Sidebar-Store-Selected.png". The word is part of a file
    // name and need not match the id, as with "Option" and "Logout".
    unselectedImages_ = {{PSLButtonCompanyBanner, "CompanyBannerBG.png"}};
    selectedImages_ = {{PSLButtonCompanyBanner, "CompanyBannerBG.png"}};
    const std::pair<int, const char*> names[] = {{PSLButtonCampaign, "Campaign"},
                                                 {PSLButtonMultiplayer, "Multiplayer"},
                                                 {PSLButtonStore, "Store"},
                                                 {PSLButtonCodex, "Codex"},
                                                 {PSLButtonOptions, "Option"},
                                                 {PSLButtonLogOut, "Logout"},
                                                 {PSLButtonFacebook, "Facebook"},
                                                 {PSLButtonTwitter, "Twitter"},
                                                 {PSLButtonForum, "Forum"},
                                                 {PSLButtonFeedback, "Feedback"},
                                                 {PSLButtonQXA, "QXA"},
                                                 {PSLButtonVorks, "Vorks"},
                                                 {PSLButtonGooglePlay, "GooglePlay"}};
    for (const auto& [id, name] : names) {
        unselectedImages_[id] = std::string("Sidebar-") + name + "-Unselected.png";
        selectedImages_[id] = std::string("Sidebar-") + name + "-Selected.png";
    }
    // Every banner value starts at 1. This has to stay ahead of loadCompanyStandard further down,
    // or it would overwrite what that call loads.
    profile().companyBanner.values.fill(1);

    background_ = picture("SidebarBG.png");
    background_->setAnchorPoint({0, 0});
    background_->ignoreAnchorPointForPosition(false);
    const float backgroundHeight = background_->getContentSize().height;
    // Only the height is stretched to the window: a picture 640 high in a window 960 high gets a
    // scale of 1.5. A height of 0 is left unscaled, since it would be a division by zero.
    if (backgroundHeight > 0) background_->setScaleY(window_.height / backgroundHeight);
    else logf(LogLevel::Error, kTag, "SidebarBG.png has no height; the sidebar takes no touches");
    addChild(background_, 0);
    setAnchorPoint({0, 0});
    ignoreAnchorPointForPosition(false);
    // This is the picture's unscaled size. Its width is what openScreen takes off the window to
    // size the screen beside the sidebar; its height is not the window's unless the scale is 1.
    setContentSize(background_->getContentSize());

    pullDownLabel_ = nullptr;
    resetScrollOffsets();
    engine::NotificationCenter* centre = engine::NotificationCenter::getInstance();
    // Each start notification raises a count and either its end or its timeout lowers it again.
    // The timeout shares the end's handler so that a request without an answer does not leave the
    // count up.
    centre->addObserver(this, engine::callfuncO_selector(&PlayerStatLayer::onRetrieveStatStart), "RetrieveStatStart",
                        nullptr);
    centre->addObserver(this, engine::callfuncO_selector(&PlayerStatLayer::onRetrieveStatEnd), "RetrieveStatEnd",
                        nullptr);
    centre->addObserver(this, engine::callfuncO_selector(&PlayerStatLayer::onRetrieveStatEnd), "RetrieveStatTimeout",
                        nullptr);
    centre->addObserver(this, engine::callfuncO_selector(&PlayerStatLayer::onMatchmakingGameListStart),
                        "MatchmakingGameListStart", nullptr);
    centre->addObserver(this, engine::callfuncO_selector(&PlayerStatLayer::onMatchmakingGameListEnd),
                        "MatchmakingGameListEnd", nullptr);
    centre->addObserver(this, engine::callfuncO_selector(&PlayerStatLayer::onMatchmakingGameListEnd),
                        "MatchmakingGameListTimeout", nullptr);

    profile().loadCompanyStandard();

    setTouchPriority(kTouchPriority);
    setTouchEnabled(true);
    setKeypadEnabled(true);
    tutorialLock_ = nullptr;
    return true;
}

// Without a login the badge is 0, whatever matches the profile still holds.
int PlayerStatLayer::getApplicationBadgeCountToDisplay() const {
    return ServerLib::getInstance()->isZKNLoggedIn() ? profile().countMatchesAwaitingPlayer() : 0;
}

int PlayerStatLayer::getMultiplayerBadgeCountToDisplay() const { return getApplicationBadgeCountToDisplay(); }

bool PlayerStatLayer::storeDataFromRetrieveStat(engine::Ref* sentOperation) {
    const SentOperation* reply = asReply(sentOperation);
    // A reply the profile refuses ends here, so neither the Facebook session nor the tutorial lock
    // is touched by it. After a stored one the lock is checked last, as it reads the tutorial
    // state from the profile.
    if (!profile().storeDataFromRetrieveStat(returnCodeOf(reply), parametersOf(reply))) return false;
    // A Facebook session of another person must not stay beside this account.
    if (profile().linkedFacebookId != FacebookWrapper::FBID() && FacebookWrapper::IsFBLoggedIn())
        FacebookWrapper::LogoutFacebook();
    checkTutorialDisableInput();
    return true;
}

void PlayerStatLayer::OnRetrieveStat(engine::Ref* sentOperation) { storeDataFromRetrieveStat(sentOperation); }

// Listeners are told of the new list before the statistics are asked for. That request is skipped
// while one is already out, and its answer goes to OnRetrieveStat, which does not ask for the
// match list again, so the two cannot keep triggering each other.
bool PlayerStatLayer::storeDataFromMatchMakingGameListRefresh(engine::Ref* sentOperation) {
    const SentOperation* reply = asReply(sentOperation);
    if (!profile().storeDataFromMatchMakingGameListRefresh(returnCodeOf(reply), parametersOf(reply))) return false;
    engine::NotificationCenter::getInstance()->postNotification("MatchmakingGameListUpdated");
    // Finished matches change the currencies, brigades and divisions.
    if (profile().statRequestsInFlight <= 0)
        ServerLib::getInstance()->callRetrieveStat(this, engine::callfuncO_selector(&PlayerStatLayer::OnRetrieveStat));
    return true;
}

bool PlayerStatLayer::storeDataFromRetrieveContracts(engine::Ref* sentOperation) {
    const SentOperation* reply = asReply(sentOperation);
    if (!profile().storeDataFromRetrieveContracts(returnCodeOf(reply), parametersOf(reply))) return false;
    engine::NotificationCenter::getInstance()->postNotification("ContractsUpdated");
    return true;
}

bool PlayerStatLayer::storeDataFromRetrievePurchasedProducts(engine::Ref* sentOperation) {
    const SentOperation* reply = asReply(sentOperation);
    return profile().storeDataFromRetrievePurchasedProducts(returnCodeOf(reply), parametersOf(reply));
}

// The two banner replies are judged by their parameters alone; unlike in the other storing
// methods, the return code is not passed on.
bool PlayerStatLayer::storeDataFromRetrieveBanner(engine::Ref* sentOperation) {
    return profile().storeDataFromRetrieveBanner(parametersOf(asReply(sentOperation)));
}

bool PlayerStatLayer::storeDataFromRetrieveBannerItems(engine::Ref* sentOperation) {
    return profile().storeDataFromRetrieveBannerItems(parametersOf(asReply(sentOperation)));
}

bool PlayerStatLayer::storeDataFromGetAllPurchasableItems(engine::Ref* sentOperation) {
    const SentOperation* reply = asReply(sentOperation);
    return profile().storeDataFromGetAllPurchasableItems(returnCodeOf(reply), parametersOf(reply));
}

bool PlayerStatLayer::storeDataFromRecruitBrigade(engine::Ref* sentOperation) {
    const SentOperation* reply = asReply(sentOperation);
    return profile().storeDataFromRecruitBrigade(returnCodeOf(reply), parametersOf(reply));
}

bool PlayerStatLayer::storeDataFromGetTraitsList(engine::Ref* sentOperation) {
    const SentOperation* reply = asReply(sentOperation);
    return profile().storeDataFromGetTraitsList(returnCodeOf(reply), parametersOf(reply));
}

void PlayerStatLayer::updateMatchMakingGameListRefreshSilent() {
    ServerLib* server = ServerLib::getInstance();
    const int serverTime = profile().getMatchSummariesServerTime();
    // Nothing is sent without a login, without a positive server time to ask from, or while a
    // match list request is still out.
    if (!server->isZKNLoggedIn() || serverTime <= 0 || profile().matchListRequestsInFlight > 0) return;
    server->callMatchMakingGameListRefresh(
        serverTime, this, engine::callfuncO_selector(&PlayerStatLayer::OnMatchMakingGameListRefreshSilent));
}

void PlayerStatLayer::OnMatchMakingGameListRefreshSilent(engine::Ref* sentOperation) {
    // Any code but 1 is dropped without a message, since the player did not ask for this refresh.
    if (returnCodeOf(asReply(sentOperation)) == 1) storeDataFromMatchMakingGameListRefresh(sentOperation);
}

// --- requests in flight ---

void PlayerStatLayer::onRetrieveStatStart(engine::Ref*) { ++profile().statRequestsInFlight; }

// An end without its start (a notification posted by hand, a reply after a
// reset) must not leave the count below zero: the list would never rest at
// its home line again and the match list would never ask for stats.
void PlayerStatLayer::onRetrieveStatEnd(engine::Ref*) {
    profile().statRequestsInFlight = std::max(0, profile().statRequestsInFlight - 1);
}

void PlayerStatLayer::onMatchmakingGameListStart(engine::Ref*) { ++profile().matchListRequestsInFlight; }

void PlayerStatLayer::onMatchmakingGameListEnd(engine::Ref*) {
    // Kept from going below zero like the count above. At -1 the next start would bring it to 0,
    // and updateMatchMakingGameListRefreshSilent would then send a second request beside the one
    // still running.
    profile().matchListRequestsInFlight = std::max(0, profile().matchListRequestsInFlight - 1);
}

// --- layout ---

void PlayerStatLayer::onEnter() {
    // The base call has to come first: rebuildContents does nothing unless the layer is running.
    // Rebuilding on every entry is also what brings a changed commander name or banner onto the
    // sidebar.
    engine::Layer::onEnter();
    rebuildContents();
    if (JavaWrapperJNI::shouldWeShowGooglePlusLoginPromptJni()) JavaWrapperJNI::googlePlusSignInJni();
}

// The tag ties a button to everything else: its pictures, its action and its lookup with
// getChildByTag. buttons_ keeps a plain pointer, so the caller must add the sprite to the layer,
// which then keeps it alive.
engine::Sprite* PlayerStatLayer::makeButton(int buttonId) {
    engine::Sprite* button = picture(unselectedImages_[buttonId]);
    button->setTag(buttonId);
    buttons_.push_back(button);
    return button;
}

void PlayerStatLayer::addNodeCenterForScroll(engine::Node* node, float x, float& y, float gap) {
    addNodeCenterForScroll(node, x, y, 0, gap);
}

// y is the running top edge of the free space and moves down past the node and both gaps. From y
// 300 with gaps of 10 and 10 and a node 40 high, the node's top lies at 290 and y ends at 240.
void PlayerStatLayer::addNodeCenterForScroll(engine::Node* node, float x, float& y, float topGap, float bottomGap) {
    node->setAnchorPoint({0.5f, 1});
    node->setPosition({x, y - topGap});
    y -= topGap + node->getContentSize().height * node->getScaleY() + bottomGap;
    addChild(node, 1);
    addScrollNode(node);
}

void PlayerStatLayer::addNodeLeftForScroll(engine::Node* node, float x, float indent, float& y, float topGap,
                                           float bottomGap) {
    node->setAnchorPoint({0, 1});
    node->setPosition({x + indent, y - topGap});
    y -= node->getContentSize().height + bottomGap;
    addChild(node, 1);
    addScrollNode(node);
}

// Lays one row of two buttons, 10 scaled units below y. The left one hangs from its top left
// corner and the right one from its top right, so rightColumnX_ is a right edge. Only the left
// picture's height moves y on, so a taller right picture would reach into the next row.
void PlayerStatLayer::addNodeColumnForScroll(int leftButtonId, int rightButtonId, float& y) {
    y -= 10 * uiScale_;
    engine::Sprite* left = makeButton(leftButtonId);
    left->setAnchorPoint({0, 1});
    left->setPosition({leftColumnX_, y});
    addChild(left, 1);
    addScrollNode(left);
    engine::Sprite* right = makeButton(rightButtonId);
    right->setAnchorPoint({1, 1});
    right->setPosition({rightColumnX_, y});
    addChild(right, 1);
    addScrollNode(right);
    y -= left->getContentSize().height * left->getScaleY();
}

void PlayerStatLayer::rebuildContents() {
    // Off stage nothing is built; onEnter does it when the layer comes on.
    if (!isRunning()) return;
    const float s = uiScale_;

    // The buttons are scroll nodes too: each is removed once.
    const std::vector<engine::Node*>& scrollNodes = scroller_.items();
    for (engine::Sprite* button : buttons_)
        if (std::find(scrollNodes.begin(), scrollNodes.end(), button) == scrollNodes.end()) removeChild(button, true);
    for (engine::Node* node : scrollNodes) removeChild(node, true);
    // Also forgets a touch that stopped a glide.
    scroller_.clearItems();
    // These lists hold plain pointers to the nodes just removed. They must be emptied before
    // anything new is built, highlighted_ included, or the next unhighlightButtons would reach
    // sprites that are gone.
    buttons_.clear();
    highlighted_.clear();
    pullDownLabel_ = nullptr;
    scroller_.setVelocity(0);

    // Only a provisional start: the nodes are laid downwards from about the middle of the window,
    // and the whole column is shifted once it is complete.
    float y = window_.height / 2 - 2.5f;
    const float backgroundWidth = background_->getContentSize().width;
    const float bw = backgroundWidth * background_->getScaleX();

    addNodeCenterForScroll(makeButton(PSLButtonCompanyBanner), backgroundWidth / 2, y, 10 * s);
    // Must follow the line above, because refreshBanner finds the button by its tag among the
    // layer's children.
    refreshBanner();

    engine::LabelTTF* name = engine::LabelTTF::create(profile().getCommanderName(), kFont, 21 * s);
    name->setColor({250, 150, 20});
    addNodeCenterForScroll(name, backgroundWidth / 2, y, 10 * s);
    // The stroke is a child of the label at a negative z-order, so it is drawn behind the text and
    // scrolls with it without being a scroll node itself.
    if (engine::Sprite* stroke = KVGlobals::createStroke(name, 2 * s, engine::colors::black)) {
        stroke->setAnchorPoint({0.5f, 0.5f});
        stroke->setPosition(centreOf(name));
        name->addChild(stroke, -1);
    }

    // This picture is only measured, never shown; its width stands for every button of the two
    // columns. With a sidebar 300 wide and buttons 130 wide, the left column starts at 20 and the
    // right one ends at 280, so equal margins remain and the columns meet in the middle.
    const float b = picture(kColumnWidthImage)->getContentSize().width;
    leftColumnX_ = (bw - 2 * b) / 2;
    rightColumnX_ = bw - leftColumnX_;

    addNodeColumnForScroll(PSLButtonCampaign, PSLButtonMultiplayer, y);
    addNodeColumnForScroll(PSLButtonStore, PSLButtonCodex, y);
    addNodeColumnForScroll(PSLButtonOptions, PSLButtonLogOut, y);

    // The divider's own height is not counted. Its top lies 5 scaled units below y, y then moves
    // by 10, and the next row adds its own 10, which leaves 15 from the divider's top to that row.
    y -= 10 * s;
    engine::Sprite* divider = picture("AblDescDivider.png");
    divider->setAnchorPoint({0.5f, 1});
    divider->setPosition({backgroundWidth / 2, y - 5 * s});
    addChild(divider, 1);
    addScrollNode(divider);
    y -= 10 * s;

    addNodeColumnForScroll(PSLButtonFacebook, PSLButtonTwitter, y);
    addNodeColumnForScroll(PSLButtonForum, PSLButtonFeedback, y);
    addNodeColumnForScroll(PSLButtonQXA, PSLButtonVorks, y);

    y -= 10 * s;
    engine::Sprite* achievements = makeButton(PSLButtonGooglePlay);
    achievements->setAnchorPoint({0.5f, 1});
    achievements->setPosition({getContentSize().width / 2, y});
    addChild(achievements, 1);
    addScrollNode(achievements);

    moveScrollNodes(scroller_.leadingEdge());

    scroller_.setVelocity(0);
    scroller_.stopGlide();
    scroller_.startGlide();
    // The old outline went with the old button, so the remembered selection is outlined again on
    // the new one. This also serves a selection that was made while the layer was off stage.
    setSelectedButton(selectedButton_);
}

void PlayerStatLayer::resetScrollOffsets() {
    // With no nodes there is nothing to move, which is the case when init calls this.
    if (scroller_.items().empty()) return;
    moveScrollNodes(scroller_.leadingEdge());
}

void PlayerStatLayer::moveScrollNodes(float dy) {
    for (engine::Node* node : scroller_.items()) node->setPosition(node->getPosition() + engine::Point(0, dy));
}

void PlayerStatLayer::addScrollNode(engine::Node* node) {
    // The scroller takes its list as a whole, so adding one node means copying the list, extending
    // it and setting it again.
    std::vector<engine::Node*> nodes = scroller_.items();
    nodes.push_back(node);
    scroller_.setItems(nodes);
}

void PlayerStatLayer::refreshBanner() {
    engine::Node* button = getChildByTag(PSLButtonCompanyBanner);
    if (!button) return;
    // The current screen's outline stays: the banner editor redraws while
    // its button is the selected one.
    engine::Node* outline = button->getChildByTag(kSelectedOutlineTag);
    // Removing the children gives up the button's reference to the outline. The extra one taken
    // here keeps it alive until the button holds it again, and is then given back.
    if (outline) outline->retain();
    button->removeAllChildrenWithCleanup(true);
    if (outline) {
        button->addChild(outline, -1, kSelectedOutlineTag);
        outline->release();
    }

    const BannerData& banner = profile().companyBanner;
    // The banner's values are numbered from 1 here but stored from 0, so value(1) is values[0].
    // Valid numbers start at 1; 0 would wrap round to a huge index.
    auto value = [&banner](int n) { return banner.values[static_cast<std::size_t>(n - 1)]; };
    const float s = uiScale_;
    engine::Sprite* picture = KVGlobals::bannerIcon(value(2), value(1), value(5), value(3), value(4), value(6),
                                                    value(7), 1, 0.7f * button->getContentSize().width, false);
    // Stays 0 when no picture could be made, which puts the label just above the button's lower
    // edge. With a button 100 high and a picture 60 high at scale 1, the picture's bottom is 50 -
    // 30 = 20 and the label goes above that.
    float pictureBottom = 0;
    if (picture) {
        picture->setAnchorPoint({0.5f, 0.5f});
        picture->ignoreAnchorPointForPosition(false);
        picture->setPosition(centreOf(button));
        button->addChild(picture);
        pictureBottom = bottomEdge(picture);
    }
    engine::LabelTTF* label = engine::LabelTTF::create(" ", kFont, 10 * s);
    label->setAnchorPoint({0.5f, 0});
    label->setPosition({centreOf(button).x, pictureBottom + 5 * s});
    button->addChild(label);
}

void PlayerStatLayer::setSelectedButton(int buttonId) {
    auto* button = dynamic_cast<engine::Sprite*>(getChildByTag(buttonId));
    if (!button) {
        // Off stage the buttons are not built yet: the build outlines it.
        if (!isRunning()) selectedButton_ = buttonId;
        return;
    }
    // Has to run before selectedButton_ changes, as that is how the old button is found. It also
    // covers selecting the same button twice: its outline is taken off first, so two never pile
    // up.
    if (engine::Node* previous = getChildByTag(selectedButton_)) previous->removeChildByTag(kSelectedOutlineTag);
    selectedButton_ = buttonId;
    engine::Sprite* outline = KVGlobals::createStroke(button, 3.2f * uiScale_, {70, 30, 20});
    if (!outline) return;
    outline->ignoreAnchorPointForPosition(false);
    // The outline is placed by an anchor slightly off its middle, which shifts it against the
    // button. For one 100 high, 0.48 lifts it by 2 and 0.505 lowers it by 0.5.
    outline->setAnchorPoint(buttonId == PSLButtonCompanyBanner ? engine::Point(0.5f, 0.505f)
                                                               : engine::Point(0.5f, 0.48f));
    outline->setPosition(centreOf(button));
    button->addChild(outline, -1, kSelectedOutlineTag);
}

void PlayerStatLayer::checkTutorialDisableInput() {
    // The value is LoginSequence's kStateCampaignTutorial. The method can be called after every
    // statistics reply: a lock that is already up is kept and not doubled, and any other state
    // takes it down.
    if (profile().tutorialState == 300) {
        if (tutorialLock_) return;
        tutorialLock_ = TouchCaptureLayerColor::create();
        tutorialLock_->changeWidthAndHeight(background_->getContentSize().width, background_->getContentSize().height);
        tutorialLock_->ignoreAnchorPointForPosition(false);
        tutorialLock_->setPosition({0, 0});
        tutorialLock_->setAnchorPoint({0, 0});
        // The size set above is the picture's unscaled one, so the lock needs the same vertical
        // stretch to cover the sidebar to its full height.
        tutorialLock_->setScaleY(background_->getScaleY());
        tutorialLock_->setOpacity(100);
        tutorialLock_->setHandlerPriority(kTutorialLockPriority);
        tutorialLock_->setTouchEnabled(true);
        tutorialLock_->setVisible(true);
        addChild(tutorialLock_, kTutorialLockZOrder);
    } else if (tutorialLock_) {
        tutorialLock_->removeFromParentAndCleanup(true);
        tutorialLock_ = nullptr;
    }
}

// --- scrolling ---

void PlayerStatLayer::schedule(engine::SEL_Schedule selector, float interval) {
    engine::Layer::schedule(selector, interval);
}

void PlayerStatLayer::unschedule(engine::SEL_Schedule selector) { engine::Layer::unschedule(selector); }

void PlayerStatLayer::updateScrollingButtons(float) {
    const float s = uiScale_;
    // The list's top settles lower while a statistics request is out, under
    // the pull-down text.
    const float top = window_.height - 40 * s + (profile().statRequestsInFlight == 0 ? 20 * s : 0);
    // The bounds are set anew before each tick, so a request that starts or ends moves the resting
    // line at once. With scale 1 and a window 640 high, the top is 620 at rest and 600 while a
    // request is out.
    scroller_.setBounds(top, 10 * s);
    scroller_.tick();
}

// --- touches ---

void PlayerStatLayer::registerWithTouchDispatcher() {
    // The last argument makes the dispatcher swallow a touch that ccTouchBegan accepts, so it does
    // not go on to delegates that come after the sidebar.
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

engine::Sprite* PlayerStatLayer::buttonUnderTouch(engine::Touch* touch) const {
    for (engine::Sprite* button : buttons_) {
        if (button->getTag() != 0 && PressTracker::holds(button, touch)) return button;
    }
    return nullptr;
}

void PlayerStatLayer::setButtonImage(engine::Sprite* button, bool selected) {
    const std::map<int, std::string>& images = selected ? selectedImages_ : unselectedImages_;
    auto it = images.find(button->getTag());
    // An id without an entry keeps the picture it has.
    if (it == images.end()) return;
    // Re-initialising resets the anchor; the layout's must stay.
    const engine::Point anchor = button->getAnchorPoint();
    button->initWithFile(it->second);
    button->setAnchorPoint(anchor);
}

void PlayerStatLayer::unhighlightButtons() {
    for (engine::Sprite* button : highlighted_) setButtonImage(button, false);
    highlighted_.clear();
}

bool PlayerStatLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    // Both sides are in the layer's coordinates, and the bounding box includes the vertical
    // stretch. A touch outside it is refused, which leaves it to other layers.
    if (!background_->boundingBox().containsPoint(convertTouchToNodeSpace(touch))) return false;
    // When the scroller turns the touch down as a press, no button lights up, but the touch is
    // still claimed below and can go on to drag the list.
    if (scroller_.touchBegan()) {
        if (engine::Sprite* button = buttonUnderTouch(touch)) {
            MusicManager::sharedInstance()->playSoundEffect(kClickSound);
            setButtonImage(button, true);
            highlighted_.push_back(button);
        }
    }
    return true;
}

void PlayerStatLayer::ccTouchMoved(engine::Touch* touch, engine::Event*) {
    if (!background_->boundingBox().containsPoint(convertTouchToNodeSpace(touch))) return;
    scroller_.touchMoved(touch);
    scroller_.stopGlide();
    // Any movement inside the sidebar takes the highlight off. That changes only the picture:
    // whether the touch still counts as a press is decided by the scroller's touchEnded.
    unhighlightButtons();
}

void PlayerStatLayer::ccTouchEnded(engine::Touch* touch, engine::Event* event) {
    if (background_->boundingBox().containsPoint(convertTouchToNodeSpace(touch))) {
        if (scroller_.touchEnded()) {
            // The button is looked up afresh where the touch ends; it is not taken from
            // highlighted_. Its id is copied out because the action may rebuild the sidebar and
            // remove the sprite.
            if (engine::Sprite* button = buttonUnderTouch(touch)) {
                const int id = button->getTag();
                // The action may replace the scene; the sidebar's touch
                // state is settled first.
                ccTouchCancelled(touch, event);
                runButtonAction(id);
                return;
            }
        }
    }
    ccTouchCancelled(touch, event);
}

void PlayerStatLayer::ccTouchCancelled(engine::Touch*, engine::Event*) {
    unhighlightButtons();
    scroller_.touchCancelled();
}

// --- buttons ---

void PlayerStatLayer::runButtonAction(int buttonId) {
    // A screen or the achievements open at once. The other buttons only ask first, and their work
    // is done by the handler passed along, which runs on the confirming button. For Facebook and
    // Twitter an installed app changes the question's text, not the handler.
    switch (buttonId) {
        case PSLButtonOptions: openScreen(buttonId, ScreenFactory::SidebarScreen::Options); break;
        case PSLButtonMultiplayer: openScreen(buttonId, ScreenFactory::SidebarScreen::Multiplayer); break;
        case PSLButtonCampaign: openScreen(buttonId, ScreenFactory::SidebarScreen::Campaign); break;
        case PSLButtonCodex: openScreen(buttonId, ScreenFactory::SidebarScreen::Codex); break;
        case PSLButtonStore: openScreen(buttonId, ScreenFactory::SidebarScreen::Store); break;
        case PSLButtonCompanyBanner: openScreen(buttonId, ScreenFactory::SidebarScreen::CompanyStandard); break;
        case PSLButtonGooglePlay:
            logf(LogLevel::Info, kTag, "GAMECENTER");
            JavaWrapperJNI::showGooglePlayAchievementsJni();
            break;
        case PSLButtonForum:
            prompt("BrowserPrompt", engine::callfuncO_selector(&PlayerStatLayer::onForumsPromptYes));
            break;
        case PSLButtonFacebook:
            prompt(JavaWrapperJNI::isFacebookAppInstalledJni() ? "FacebookPrompt" : "BrowserPrompt",
                   engine::callfuncO_selector(&PlayerStatLayer::onFacebookPromptYes));
            break;
        case PSLButtonTwitter:
            prompt(JavaWrapperJNI::isTwitterAppInstalledJni() ? "TwitterPrompt" : "BrowserPrompt",
                   engine::callfuncO_selector(&PlayerStatLayer::onTwitterPromptYes));
            break;
        case PSLButtonFeedback:
            prompt("FeedbackPrompt", engine::callfuncO_selector(&PlayerStatLayer::onFeedbackPromptYes), true);
            break;
        case PSLButtonLogOut:
            prompt("LogOutPrompt", engine::callfuncO_selector(&PlayerStatLayer::onLogOutPromptYes));
            break;
        case PSLButtonQXA:
            prompt("GooglePlayPrompt", engine::callfuncO_selector(&PlayerStatLayer::onQXAPromptYes));
            break;
        case PSLButtonVorks:
            prompt("GooglePlayPrompt", engine::callfuncO_selector(&PlayerStatLayer::onVorksPromptYes));
            break;
        default: break;
    }
}

void PlayerStatLayer::openScreen(int buttonId, ScreenFactory::SidebarScreen screen) {
    ScreenFactory* screens = ScreenFactory::current();
    if (!screens) {
        logf(LogLevel::Warn, kTag, "button %d: no main-menu scene is registered to show its screen", buttonId);
        return;
    }
    engine::Node* parent = getParent();
    // The sidebar can also stand in other scenes or in none; there a tap on a screen button does
    // nothing.
    if (!parent || !screens->isMainMenuScene(parent)) return;
    engine::Node* current = screens->mainLayerOf(parent);
    // Tapping the button of the screen already shown does not build it again.
    if (current && screens->isSidebarScreen(screen, current)) return;
    // The room beside the sidebar: in a window 960 wide, a sidebar of 260 leaves 700.
    const engine::Size screenSize(window_.width - getContentSize().width, window_.height);
    engine::Node* layer = screens->sidebarScreen(screen, screenSize, window_);
    if (!layer) {
        logf(LogLevel::Error, kTag, "button %d: its screen could not be made", buttonId);
        return;
    }
    screens->transitionToMainLayer(parent, layer);
    // Done last, so every early return above leaves the outline on the screen that is really
    // showing.
    setSelectedButton(buttonId);
}

// The declining button gets no target and no callback, so nothing of this class runs on it. The
// feedback flag only swaps the No and Yes pictures for Cancel and OK.
void PlayerStatLayer::prompt(const char* key, engine::SEL_CallFuncO onYes, bool feedback) {
    const std::string text = Localization()("PlayerStat", key, nullptr);
    if (feedback)
        KVGlobals::messageBox(this, text, "CancelBtn.png", "CancelBtn_selected.png", nullptr, nullptr, "OkBtn.png",
                              "OkBtn_selected.png", this, onYes, 1);
    else
        KVGlobals::messageBox(this, text, "NoBtn.png", "NoBtn_selected.png", nullptr, nullptr, "YesBtn.png",
                              "YesBtn_selected.png", this, onYes, 1);
}

void PlayerStatLayer::onForumsPromptYes(engine::Ref*) { JavaWrapperJNI::openForumsJni(); }
void PlayerStatLayer::onFacebookPromptYes(engine::Ref*) { JavaWrapperJNI::openFacebookPageJni(); }
void PlayerStatLayer::onTwitterPromptYes(engine::Ref*) { JavaWrapperJNI::openTwitterPageJni(); }
void PlayerStatLayer::onQXAPromptYes(engine::Ref*) { JavaWrapperJNI::openThornvaleQXAinPlayStoreJni(); }
void PlayerStatLayer::onVorksPromptYes(engine::Ref*) { JavaWrapperJNI::openVorksInPlayStoreJni(); }

void PlayerStatLayer::onFeedbackPromptYes(engine::Ref*) {
    // The version string is a temporary that lives until the end of this statement, so its pointer
    // is valid during the call but must not be kept after it.
    JavaWrapperJNI::openFeedbackEmailJni(JavaWrapperJNI::getVersionStringJni().c_str());
}

// The saved pass, the Facebook session and the store wrapper are dealt with first; the return to
// the login scene comes last, because it leaves the scene this sidebar stands in.
void PlayerStatLayer::onLogOutPromptYes(engine::Ref*) {
    SettingsManager::sharedInstance()->setZKNPass("");
    if (FacebookWrapper::IsFBLoggedIn()) FacebookWrapper::LogoutFacebook();
    StoreWrapper_JNI::reset();
    KVGlobals::returnToLoginScene();
}

bool PlayerStatLayer::keyBackClicked() {
    // The exit question appears only when the sidebar sits directly in the running scene. The
    // check for a parent matters on its own: without one and without a running scene, the two
    // nulls would compare equal.
    if (getParent() && getParent() == engine::Director::sharedDirector()->getRunningScene())
        KVGlobals::messageBox(this, Localization()("PlayerStat", "ExitPrompt", nullptr), "CancelBtn.png",
                              "CancelBtn_selected.png", nullptr, nullptr, "ConfirmBtn.png", "ConfirmBtn_selected.png",
                              this, engine::callfuncO_selector(&PlayerStatLayer::exitVorks), 1);
    return false;
}

void PlayerStatLayer::exitVorks(engine::Ref*) { engine::Director::sharedDirector()->end(); }
