/*
 * Runs the loader layer that fetches a tutorial match from the server and hands it to a battle
 * scene pushed over it. The request goes out after the map picture has been shown, or straight
 * from init when there is no map, and the answer either pushes the battle at once or keeps it
 * until the layer's scene has finished entering. When the battle is popped, onEnter compares the
 * player's tutorial state with the one remembered here and either fetches the match again or moves
 * on to the main menu. Busy messages and finished battles can arrive before the layer is on
 * screen, so busyText_ and pendingBattle_ hold them for the enter callbacks. Failed answers end in
 * a reply that leads to the login scene, while time-outs send the request again.
 */
#include "battle/BattleTutorialPhase.h"

#include <cstdio>
#include <vector>

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "battle/BattleScene.h"
#include "engine/Actions.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/EaseActions.h"
#include "engine/FileUtils.h"
#include "engine/LabelTTF.h"
#include "engine/Menu.h"
#include "engine/MenuItem.h"
#include "engine/Platform.h"
#include "engine/Plist.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/TouchDispatcher.h"
#include "engine/TransitionScene.h"
#include "net/game/SentOperation.h"
#include "net/game/ServerLib.h"
#include "profile/GameDataCatalog.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/Create.h"
#include "ui/KVGlobals.h"
#include "ui/ScreenFactory.h"

namespace {

constexpr const char* kFont = "Arial";
constexpr const char* kRouteFile = "TutorialRoute.plist";
// Seconds the pin needs for one leg of a route; the dots use the same value, so both stay in step.
constexpr float kRouteStepSeconds = 0.25f;

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

// The outcome shared by the error cases below: dismissing the message calls returnToLoginScene on
// this layer.
const engine::SEL_CallFuncO toLogin = engine::callfuncO_selector(&BattleTutorialPhase::returnToLoginScene);
constexpr ReplyText kRetrievingMatchError{"Multiplayer", "ErrorRetrievingMatch"};

void log(engine::platform::LogLevel level, const std::string& line) {
    engine::platform::log(level, "BattleTutorialPhase", line);
}

// The tutorial state the loader compares: a finished campaign counts as 0.
int currentTutorialState() {
    // Any renown other than zero hides the stored tutorial state, so such a player compares as 0
    // whatever the sidebar holds.
    PlayerStatLayer* sidebar = PlayerStatLayer::sharedLayer();
    return sidebar->getRenown() ? 0 : sidebar->tutorialState;
}

// The points of one route, "x,y" strings in the map picture's space.
std::vector<engine::Point> routePoints(int part) {
    std::vector<engine::Point> points;
    engine::Dictionary* routes = engine::Plist::dictionaryFromFile(kRouteFile);
    // A missing file and a missing part both give an empty list, which showRoute takes as "no such
    // route".
    if (!routes) return points;
    auto* list = dynamic_cast<engine::Array*>(routes->objectForKey("Part" + std::to_string(part)));
    if (!list) return points;
    for (std::size_t i = 0; i < list->count(); ++i) {
        auto* entry = dynamic_cast<engine::String*>(list->objectAtIndex(i));
        float x = 0, y = 0;
        // Both numbers must be read: "120,45.5" gives 2 and is kept, while "120" gives 1 and is
        // logged and left out. The remaining points close up, so one bad entry shortens the route
        // instead of ending it.
        if (entry && std::sscanf(entry->getCString(), "%f,%f", &x, &y) == 2) points.push_back({x, y});
        else log(engine::platform::LogLevel::Warn, "a route point of Part" + std::to_string(part) + " is not x,y");
    }
    return points;
}

}  // namespace

engine::Scene* BattleTutorialPhase::scene(int matchId, bool showMap) {
    engine::Scene* scene = engine::Scene::create();
    // If the layer could not be made, the caller still gets a scene, only an empty one.
    if (auto* layer = BattleTutorialPhase::create(matchId, showMap)) scene->addChild(layer, 0, kLayerTag);
    return scene;
}

BattleTutorialPhase* BattleTutorialPhase::create(int matchId, bool showMap) {
    return createWith(new BattleTutorialPhase(), &BattleTutorialPhase::initWithMatch, matchId, showMap);
}

bool BattleTutorialPhase::initWithMatch(int matchId, bool showMap) {
    if (!Layer::init()) return false;
    uiScale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    winSize_ = engine::Director::sharedDirector()->getWinSize();
    // The state before the battle, kept so that backFromBattle can tell whether playing it changed
    // anything.
    tutorialState_ = PlayerStatLayer::sharedLayer()->tutorialState;
    matchId_ = matchId;
    showMap_ = showMap;
    // The array is held in a plain pointer, so it is retained here and released in the destructor.
    pageList_ = engine::Array::create();
    pageList_->retain();
    // Without the map the request is sent while the layer still has no parent. Its busy message
    // and even its battle may therefore have to wait for the enter callbacks.
    if (!showMap_) {
        LoadTutorialMatch();
        return true;
    }
    buildMapPicture();
    // Actions wait for the layer to enter the scene tree.
    runAction(engine::Sequence::create(engine::DelayTime::create(kMapSeconds),
                                       engine::CallFunc::create([this] { loadAfterMap(0); })));
    // Touches are taken only in the map variant; the early return above leaves them off.
    setTouchEnabled(true);
    return true;
}

BattleTutorialPhase::~BattleTutorialPhase() {
    removeAllChildrenWithCleanup(true);
    // Both pointers may still be null here, as init can fail before setting them and a battle is
    // pending only between its arrival and its push.
    if (pageList_) pageList_->release();
    if (pendingBattle_) pendingBattle_->release();
    // Comes last, once the children and the held battle are let go, so that textures used by
    // nothing else can be dropped too.
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

void BattleTutorialPhase::buildMapPicture() {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // The low-resolution switch is global to the file utilities, so its old value is kept and put
    // back once the pictures of this method are loaded.
    const bool lowRes = files->isForceLowResolution();
    if (SettingsManager::sharedInstance()->shouldDeviceUseLowResUnits()) files->setForceLowResolution(true);
    // An empty sprite serves as the container: moving or looking up this one node covers the four
    // tiles, the icon, the marker and a route.
    engine::Sprite* picture = engine::Sprite::create();
    picture->setAnchorPoint({0.5f, 0.5f});
    picture->setPosition(winSize_.width / 2, winSize_.height / 2);
    picture->setTag(kMapPictureTag);
    addChild(picture);
    mapPicture_ = picture;
    engine::Sprite* nw = engine::Sprite::create("ContractsMapNW.png");
    engine::Sprite* ne = engine::Sprite::create("ContractsMapNE.png");
    engine::Sprite* sw = engine::Sprite::create("ContractsMapSW.png");
    engine::Sprite* se = engine::Sprite::create("ContractsMapSE.png");
    const engine::Size nwSize = nw->getContentSize();
    // The top row gives the width and the left column the height. With NW 600x400, NE 500 wide and
    // SW 300 high, the picture is 1100x700.
    const float width = nwSize.width + ne->getContentSize().width;
    const float height = nwSize.height + sw->getContentSize().height;
    picture->setContentSize({width, height});
    // Top-left corners in the order NW, NE, SW, SE, with y growing upwards. In the same example
    // the upper tiles hang from y 700 and the lower ones from 700 - 400 = 300. The order must
    // match the tiles array below.
    const engine::Point at[] = {
        {0, height}, {nwSize.width, height}, {0, height - nwSize.height}, {nwSize.width, height - nwSize.height}};
    engine::Sprite* tiles[] = {nw, ne, sw, se};
    for (int i = 0; i < 4; ++i) {
        tiles[i]->setAnchorPoint({0, 1});
        tiles[i]->setPosition(at[i]);
        picture->addChild(tiles[i], 0);
    }

    // The icon and marker are placed as fractions of the south-west tile, which starts at the
    // picture's own origin. For a 600x300 tile the icon lands near (189, 196) and the marker near
    // (189, 214), just above it.
    const engine::Size own = sw->getContentSize();
    setContentSize(own);
    icon_ = engine::Sprite::create("contracts_ico_1.png");
    icon_->setAnchorPoint({0.5f, 0.5f});
    icon_->setPosition(own.width / 3.1746f, own.height / 1.5337f);
    picture->addChild(icon_, 1, kIconTag);
    marker_ = engine::Sprite::create("contracts_mapMarker.png");
    marker_->setAnchorPoint({0.5f, 0.5f});
    marker_->setPosition(own.width / 3.1746f, own.height / 1.4f);
    picture->addChild(marker_, 1, kMarkerTag);
    // Restored only after the last sprite is loaded, since a later load would otherwise use the
    // wrong resolution.
    files->setForceLowResolution(lowRes);

    // The marker falls by half its height and rises by the same amount, so it doesn't drift
    // however often the loop repeats. One round lasts 0.8 + 0.4 + 0.2 = 1.4 seconds, a little over
    // two rounds in the map's three seconds.
    const float drop = marker_->getContentSize().height / 2;
    marker_->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::EaseElasticOut::create(engine::MoveBy::create(0.8f, {0, -drop}), 0.3f),
        engine::EaseExponentialOut::create(engine::MoveBy::create(0.4f, {0, drop})), engine::DelayTime::create(0.2f))));
}

void BattleTutorialPhase::loadAfterMap(float) { LoadTutorialMatch(); }

void BattleTutorialPhase::showBusy(const std::string& message) {
    // Made without the map, the loader fetches before it has a scene: the
    // busy layer then waits for it.
    if (!KVGlobals::getFirstSceneParent(this)) {
        // Only the latest message is kept; onEnter shows it once the layer has a scene.
        busyText_ = message;
        return;
    }
    // Cleared so that a later onEnter, such as the one after a battle, doesn't bring an old
    // message back.
    busyText_.reset();
    KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(this, message, true);
}

void BattleTutorialPhase::LoadTutorialMatch() {
    // Also used to repeat a timed-out request and to reopen the match after a battle, so matchId_
    // must be set before the call.
    showBusy(text("Multiplayer", "RetrievingMatch"));
    ServerLib::getInstance()->callMatchGet(matchId_, this,
                                           engine::callfuncO_selector(&BattleTutorialPhase::OnMatchGet));
}

void BattleTutorialPhase::OnMatchGet(engine::Ref* operation) {
    auto* answer = static_cast<SentOperation*>(operation);
    switch (answer->returnCode) {
        case 1: {
            engine::Scene* battle = BattleScene::scene(answer);
            if (!battle) {
                log(engine::platform::LogLevel::Error,
                    "the battle of match " + std::to_string(matchId_) + " could not be built");
                // The server's own code was 1, a success, so the catch-all code is passed instead
                // to select the single case given.
                showError(ReplyCase::kOtherCodes, {{ReplyCase::kOtherCodes, kRetrievingMatchError, toLogin}});
                return;
            }
            // During a transition the director runs the transition scene rather than this layer's
            // parent, and a layer just being made has no parent at all. In both cases the battle
            // has to wait.
            if (getParent() && engine::Director::sharedDirector()->getRunningScene() == getParent()) {
                pushBattle(battle);
                return;
            }
            // An earlier battle still waiting is given up for the newer one. The new one is
            // retained because no scene stack holds it yet.
            if (pendingBattle_) pendingBattle_->release();
            pendingBattle_ = battle;
            pendingBattle_->retain();
            return;
        }
        case ServerLib::kTimeoutReturnCode: LoadTutorialMatch(); return;
        default:
            // Codes -3 and -2 have messages of their own; other codes fall to the kOtherCodes
            // entry at the end.
            showError(answer->returnCode, {{-3, {"Multiplayer", "ErrorMatchNotOwned"}, toLogin},
                                           {-2, {"Multiplayer", "ErrorMatchNotFound"}, toLogin},
                                           {ReplyCase::kOtherCodes, kRetrievingMatchError, toLogin}});
            return;
    }
}

void BattleTutorialPhase::showError(int returnCode, std::initializer_list<ReplyCase> cases) {
    // A busy message still waiting for the scene is dropped, or onEnter would lay it over the
    // error.
    busyText_.reset();
    replies_.show(returnCode, cases);
}

void BattleTutorialPhase::returnToLoginScene(engine::Ref*) { KVGlobals::returnToLoginScene(); }

void BattleTutorialPhase::pushBattle(engine::Scene* battle) {
    engine::Director::sharedDirector()->pushScene(battle);
    // Stays true while the battle is on top, which is how onEnter knows that it is being entered
    // again because the battle was popped.
    battleShown_ = true;
}

void BattleTutorialPhase::pushPendingBattle(float) {
    if (!pendingBattle_) return;
    engine::Scene* battle = pendingBattle_;
    // The member is cleared before the push so the battle cannot be pushed twice, and the layer's
    // own reference is given up only after the director has the scene.
    pendingBattle_ = nullptr;
    pushBattle(battle);
    battle->release();
}

void BattleTutorialPhase::onEnterTransitionDidFinish() {
    Layer::onEnterTransitionDidFinish();
    // Cleared here and not in onEnter, because onEnter runs first and needs the flag to recognise
    // the return from a battle.
    battleShown_ = false;
    // The push is left to the scheduler, so the scene stack isn't changed from inside the enter
    // callback.
    if (pendingBattle_) scheduleOnce(engine::schedule_selector(&BattleTutorialPhase::pushPendingBattle), 0);
}

void BattleTutorialPhase::onEnter() {
    Layer::onEnter();
    // The copy is needed: showBusy takes a reference and resets busyText_ before using the
    // message, so passing the stored string itself would leave that reference dangling.
    if (busyText_) showBusy(std::string(*busyText_));
    if (battleShown_) backFromBattle();
}

void BattleTutorialPhase::backFromBattle() {
    const int state = currentTutorialState();
    // For example, a remembered 200 that is still 200 fetches the same match again, while 200
    // turned into 300 goes on to the map with pin 113.
    if (state == tutorialState_) {
        LoadTutorialMatch();
        return;
    }
    log(engine::platform::LogLevel::Info, "tutorial state " + std::to_string(tutorialState_) + " became " +
                                              std::to_string(state) + "; on to the campaign map");
    ScreenFactory* screens = ScreenFactory::current();
    engine::Node* map =
        screens ? screens->campaignMap(state == kCampaignTutorialState ? kCampaignTutorialPin : -1) : nullptr;
    // Stored before leaving, so if the menu cannot be made and the loader stays, the next
    // comparison starts from the new state.
    tutorialState_ = state;
    leaveForMainMenu(map, false);
}

void BattleTutorialPhase::leaveForMainMenu(engine::Node* campaignMap, bool withTutorialOverlay) {
    ScreenFactory* screens = ScreenFactory::current();
    // Without a map or a screen factory there is no menu, and the method returns before touching
    // the sidebar or the director.
    engine::Scene* menu = campaignMap && screens ? screens->mainMenuScene(campaignMap) : nullptr;
    if (!menu) {
        log(engine::platform::LogLevel::Error, "the main menu could not be made; the loader stays");
        return;
    }
    // The sidebar is the new scene's child by now.
    PlayerStatLayer::sharedLayer()->setSelectedButton(PlayerStatLayer::PSLButtonCampaign);
    // A menu exists only if screens was not null, so it needs no second check. A missing overlay
    // is skipped and the menu opens without it.
    if (withTutorialOverlay) {
        if (engine::Node* overlay = screens->mainMenuTutorialOverlay()) menu->addChild(overlay, 10);
    }
    // Replaces the loader's scene instead of pushing over it, so the player cannot come back to
    // the loader from the menu.
    engine::Director::sharedDirector()->replaceScene(
        engine::TransitionFade::create(kFadeSeconds, menu, engine::Color3B{0, 0, 0}));
}

void BattleTutorialPhase::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

// Claiming each touch, together with the swallowing asked for at registration, keeps touches from
// delegates of later priority while the map is up.
bool BattleTutorialPhase::ccTouchBegan(engine::Touch*, engine::Event*) { return true; }

// --- the steps nothing starts yet ---

void BattleTutorialPhase::LoadTutorialPartTwoMatch() {
    showBusy(text("Menus", "UpdatingAccount"));
    ServerLib::getInstance()->callTutorialGetBattleTutorialPartTwoMatch(
        this, engine::callfuncO_selector(&BattleTutorialPhase::OnGetTutorialPartTwoMatch));
}

void BattleTutorialPhase::LoadTutorialPartThreeMatch() {
    showBusy(text("Menus", "UpdatingAccount"));
    ServerLib::getInstance()->callTutorialGetBattleTutorialPartThreeMatch(
        this, engine::callfuncO_selector(&BattleTutorialPhase::OnGetTutorialPartThreeMatch));
}

void BattleTutorialPhase::OnGetTutorialPartTwoMatch(engine::Ref* operation) {
    onTutorialMatchAnswer(operation, &BattleTutorialPhase::LoadTutorialPartTwoMatch,
                          "ErrorGetBattleTutorialP2WrongState", "ErrorGetBattleTutorialP2");
}

void BattleTutorialPhase::OnGetTutorialPartThreeMatch(engine::Ref* operation) {
    onTutorialMatchAnswer(operation, &BattleTutorialPhase::LoadTutorialPartThreeMatch,
                          "ErrorGetBattleTutorialP2WrongState", "ErrorGetBattleTutorialP2");
}

// Shared by both tutorial parts: the answer brings only a match id, and the match itself is then
// fetched through LoadTutorialMatch. The resend pointer names the request to repeat after a
// time-out.
void BattleTutorialPhase::onTutorialMatchAnswer(engine::Ref* operation, void (BattleTutorialPhase::*resend)(),
                                                const char* wrongStateKey, const char* errorKey) {
    auto* answer = static_cast<SentOperation*>(operation);
    switch (answer->returnCode) {
        case 1: {
            int matchId = 0;
            // The id comes from the answer's 'f' parameter; absent parameters or a value that is
            // no integer end in the error message.
            if (!answer->parameters ||
                !CatalogReply::asInt(CatalogReply::byteKeyed(*answer->parameters, 'f'), matchId)) {
                log(engine::platform::LogLevel::Error, "the tutorial match answer holds no match id");
                showError(ReplyCase::kOtherCodes, {{ReplyCase::kOtherCodes, {"BattleTutorial", errorKey}, toLogin}});
                return;
            }
            matchId_ = matchId;
            // The new match starts from the state at this moment, so a change made before it
            // doesn't count as its result.
            tutorialState_ = currentTutorialState();
            LoadTutorialMatch();
            return;
        }
        case ServerLib::kTimeoutReturnCode: (this->*resend)(); return;
        default:
            showError(answer->returnCode, {{-2, {"BattleTutorial", wrongStateKey}, toLogin},
                                           {ReplyCase::kOtherCodes, {"BattleTutorial", errorKey}, toLogin}});
            return;
    }
}

bool BattleTutorialPhase::showRoute(int part) {
    const std::vector<engine::Point> points = routePoints(part);
    // The map picture exists only when the loader was made with showMap, so a route needs that
    // variant.
    if (points.empty() || !mapPicture_) {
        log(engine::platform::LogLevel::Warn, "no route Part" + std::to_string(part));
        return false;
    }
    // One route at a time: the old node takes its pin and dots with it, including dots that have
    // faded out but are still children.
    if (engine::Node* old = mapPicture_->getChildByTag(kRouteTag)) old->removeFromParentAndCleanup(true);
    engine::Node* route = engine::Node::create();
    mapPicture_->addChild(route, 2, kRouteTag);
    engine::Sprite* pin = engine::Sprite::create("contracts_mapMarker.png");
    // Anchored at the bottom centre, so the foot of the pin stands on the route point.
    pin->setAnchorPoint({0.5f, 0});
    pin->setPosition(points.front());
    route->addChild(pin, 1);
    std::vector<engine::FiniteTimeAction*> walk;
    // Each leg puts a dot at its start and a move to its end. With four points the dots appear at
    // 0, 0.25 and 0.5 seconds, while the pin arrives at 0.75 on the last point, which gets no dot.
    for (std::size_t i = 1; i < points.size(); ++i) {
        engine::Sprite* dot = engine::Sprite::create("TutorialDot.png");
        dot->setPosition(points[i - 1]);
        dot->setOpacity(0);
        route->addChild(dot, 0);
        // Each dot shows as the pin leaves it, then fades.
        dot->runAction(engine::Sequence::create(engine::DelayTime::create(kRouteStepSeconds * (i - 1)),
                                                engine::FadeIn::create(0.1f), engine::DelayTime::create(1.0f),
                                                engine::FadeOut::create(0.5f)));
        walk.push_back(engine::MoveTo::create(kRouteStepSeconds, points[i]));
    }
    // A route of one point has no moves; the pin simply stands there and the call still succeeds.
    if (!walk.empty()) pin->runAction(engine::Sequence::createWithActions(walk));
    return true;
}

void BattleTutorialPhase::showLetterPage(const std::string& body) {
    if (engine::Node* old = getChildByTag(kLetterPageTag)) old->removeFromParentAndCleanup(true);
    const float s = uiScale_;
    engine::LayerColor* page =
        engine::LayerColor::create({235, 225, 200, 255}, winSize_.width * 0.8f, winSize_.height * 0.8f);
    page->setPosition(winSize_.width * 0.1f, winSize_.height * 0.1f);
    addChild(page, 5, kLetterPageTag);
    pageList_->addObject(page);
    const engine::Size size = page->getContentSize();
    // The text wraps at 85% of the page width; height 0 lets the label grow with its text, which
    // the indicator test below relies on.
    engine::LabelTTF* letter =
        engine::LabelTTF::create(body, kFont, 16 * s, {size.width * 0.85f, 0}, engine::kTextAlignmentLeft);
    letter->setColor({40, 30, 20});
    letter->setAnchorPoint({0.5f, 1});
    letter->setPosition(size.width / 2, size.height - 20 * s);
    page->addChild(letter, 1);
    // The indicator shows there is more below when the text runs past the page.
    engine::Sprite* indicator = engine::Sprite::create("TutorialDot.png");
    indicator->setPosition(size.width - 12 * s, size.height / 2);
    // The 80 scaled units cover the top margin and the button. On a page 480 high at scale 1, a
    // text of 450 shows the indicator and one of 390 doesn't.
    indicator->setVisible(letter->getContentSize().height > size.height - 80 * s);
    page->addChild(indicator, 1);
    engine::MenuItemSprite* done = engine::MenuItemSprite::create(engine::Sprite::create("done_btn.png"),
                                                                  engine::Sprite::create("done_btn_selected.png"));
    done->setCallback([this](engine::MenuItem* item) { letterPageDone(item); });
    engine::Menu* menu = engine::Menu::create();
    menu->addChild(done);
    menu->setPosition(size.width / 2, 30 * s);
    // One step ahead of the layer's own priority (-41 before -40), since the layer claims every
    // touch it is offered and the button would never get one.
    menu->setTouchPriority(kTouchPriority - 1);
    page->addChild(menu, 2);
}

void BattleTutorialPhase::letterPageDone(engine::Ref*) {
    if (engine::Node* page = getChildByTag(kLetterPageTag)) {
        // The list holds a reference of its own, so the page has to leave both the list and the
        // layer to be freed.
        pageList_->removeObject(page);
        page->removeFromParentAndCleanup(true);
    }
    openMainMenuTutorial();
}

void BattleTutorialPhase::openMainMenuTutorial() {
    ScreenFactory* screens = ScreenFactory::current();
    // Passes -1 as the pin, as backFromBattle does for states other than 300.
    leaveForMainMenu(screens ? screens->campaignMap(-1) : nullptr, true);
}

std::string BattleTutorialPhase::describe() const {
    return Layer::describe() + " match=" + std::to_string(matchId_) + (showMap_ ? " map" : "") +
           " state=" + std::to_string(tutorialState_) + (battleShown_ ? " battleShown" : "") +
           (pendingBattle_ ? " pending" : "");
}
