#include "app/startup/StartupHooks.h"

#include "app/ShellHooks.h"
#include "app/StoreWrapper_JNI.h"
#include "battle/BattleScreens.h"
#include "battle/BattleTutorialPhase.h"
#include "campaign/BrigadeSummary.h"
#include "campaign/CodexMenuLayer.h"
#include "campaign/ContractsLayer.h"
#include "engine/Scene.h"
#include "frontend/CompanyStandardLayer.h"
#include "frontend/LoginCreateAccountScene.h"
#include "frontend/LoginExistingAccountScene.h"
#include "frontend/LoginSetUsername.h"
#include "frontend/MainMenuScene.h"
#include "frontend/MainMenuTutorialLayer.h"
#include "frontend/OptionsMenuLayer.h"
#include "frontend/StoreLayer.h"
#include "lobby/MultiplayerLayer.h"
#include "net/game/ServerLib.h"
#include "profile/IAPProduct.h"
#include "profile/sidebar/LoginSequence.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "profile/sidebar/SidebarScreens.h"
#include "ui/KVGlobals.h"
#include "ui/UiHooks.h"

namespace {

bool isLoginExistingAccountScreen(engine::Scene* scene) {
    return dynamic_cast<LoginExistingAccountScene*>(scene->getChildByTag(LoginExistingAccountScene::kLayerTag)) !=
           nullptr;
}

// The login and the registration screen: both run the login themselves.
bool isLoginScreen(engine::Scene* scene) {
    engine::Node* layer = scene->getChildByTag(LoginExistingAccountScene::kLayerTag);
    return dynamic_cast<LoginExistingAccountScene*>(layer) || dynamic_cast<LoginCreateAccountScene*>(layer);
}

}  // namespace

void StartupHooks::install() {
    ShellHooks::Table& hooks = ShellHooks::table();

    hooks.isLoggedIn = [] { return ServerLib::getInstance()->isZKNLoggedIn(); };
    hooks.sendPushRegistration = [](const std::string& id) {
        ServerLib::getInstance()->callPushRegisterDevice(id, nullptr, nullptr);
    };
    hooks.refreshMatchListSilently = [] { PlayerStatLayer::sharedLayer()->updateMatchMakingGameListRefreshSilent(); };

    hooks.storeProducts = [] {
        std::vector<ShellHooks::StoreProduct> products;
        for (const IAPProduct& p : IAPProduct::getProductList())
            products.push_back({p.productId, p.storeType, p.itemType});
        return products;
    };
    hooks.setStorePrice = [](const std::string& id, const std::string& price) {
        IAPProduct* product = IAPProduct::getProduct(id);
        if (product) product->priceText = price;
        return product != nullptr;
    };
    hooks.storePrice = [](const std::string& id) -> std::optional<std::string> {
        const IAPProduct* product = IAPProduct::getProduct(id);
        if (!product) return std::nullopt;
        return product->priceText;
    };

    hooks.showBusyLayer = &KVGlobals::addOrUpdateBusyLayerToFirstSceneParent;
    hooks.removeBusyLayer = &KVGlobals::removeBusyLayerFromFirstSceneParent;
    hooks.isLoginScreen = &isLoginScreen;

    KVGlobals::setBrigadeSummaryFactory([](int brigadeTypeId, int progressId) -> engine::Node* {
        return BrigadeSummary::createWithBrigadeID(brigadeTypeId, progressId);
    });

    UiHooks::Table& ui = UiHooks::table();
    ui.clearSessionLists = [] {
        PlayerStatLayer* sidebar = PlayerStatLayer::sharedLayer();
        sidebar->clearMatchSummaries();
        sidebar->resetScrollOffsets();
    };
    ui.isLoginExistingAccountScreen = &isLoginExistingAccountScreen;
    ui.loginExistingAccountScene = &LoginExistingAccountScene::scene;

    LoginSequence::Screens& first = LoginSequence::screens();
    first.commanderNameScene = &LoginSetUsername::scene;
    first.mainMenuScene = [](engine::Node* mainLayer) -> engine::Scene* {
        MainMenuScene* scene = MainMenuScene::create();
        if (scene) scene->transitionToMainLayer(mainLayer);
        return scene;
    };
    first.campaignMap = [](int pin) -> engine::Node* { return ContractsLayer::create(pin); };
    first.multiplayerLobby = [](int matchId) -> engine::Node* { return MultiplayerLayer::create(matchId); };
    first.battleTutorialScene = &BattleTutorialPhase::scene;

    // The sidebar's screens and the main-menu scene that shows them register
    // in SidebarScreens as they are built; until then their buttons log and
    // do nothing.
    SidebarScreens::setHost({
        [](engine::Node* parent) { return dynamic_cast<MainMenuScene*>(parent) != nullptr; },
        [](engine::Node* parent) -> engine::Node* {
            auto* scene = dynamic_cast<MainMenuScene*>(parent);
            return scene ? scene->getMainLayer() : nullptr;
        },
        [](engine::Node* parent, engine::Node* layer) {
            if (auto* scene = dynamic_cast<MainMenuScene*>(parent)) scene->transitionToMainLayer(layer);
        },
    });
    BattleScreens::setCodexScene([](const engine::Size& size, int unitDataID, bool topBar) {
        return CodexMenuLayer::scene(size, unitDataID, topBar);
    });
    BattleScreens::setCodexMenuScene(
        [](const engine::Size& size, bool topBar) { return CodexMenuLayer::scene(size, topBar); });
    BattleScreens::setMainMenuTutorialOverlay([]() -> engine::Node* { return MainMenuTutorialLayer::create(); });
    BattleScreens::setOptionsScene(
        [](const engine::Size& size, bool battle) { return OptionsMenuLayer::sceneWithSize(size, battle); });
    SidebarScreens::registerScreen(
        PlayerStatLayer::PSLButtonMultiplayer,
        {[](const engine::Size&, const engine::Size&) -> engine::Node* { return MultiplayerLayer::create(-1); },
         [](engine::Node* layer) { return dynamic_cast<MultiplayerLayer*>(layer) != nullptr; }});
    SidebarScreens::registerScreen(
        PlayerStatLayer::PSLButtonCampaign,
        {[](const engine::Size&, const engine::Size&) -> engine::Node* { return ContractsLayer::create(-1); },
         [](engine::Node* layer) { return dynamic_cast<ContractsLayer*>(layer) != nullptr; }});
    SidebarScreens::registerScreen(
        PlayerStatLayer::PSLButtonStore,
        {[](const engine::Size&, const engine::Size&) -> engine::Node* { return StoreLayer::create(); },
         [](engine::Node* layer) { return dynamic_cast<StoreLayer*>(layer) != nullptr; }});
    SidebarScreens::registerScreen(
        PlayerStatLayer::PSLButtonCompanyBanner,
        {[](const engine::Size&, const engine::Size&) -> engine::Node* { return CompanyStandardLayer::create(); },
         [](engine::Node* layer) { return dynamic_cast<CompanyStandardLayer*>(layer) != nullptr; }});

    SidebarScreens::registerScreen(
        PlayerStatLayer::PSLButtonOptions,
        {[](const engine::Size& size, const engine::Size&) -> engine::Node* {
             return OptionsMenuLayer::createWithSize(size, false);
         },
         [](engine::Node* layer) { return dynamic_cast<OptionsMenuLayer*>(layer) != nullptr; }});
    SidebarScreens::registerScreen(
        PlayerStatLayer::PSLButtonCodex,
        {[](const engine::Size& size, const engine::Size&) -> engine::Node* {
             return CodexMenuLayer::create(size, false);
         },
         [](engine::Node* layer) { return dynamic_cast<CodexMenuLayer*>(layer) != nullptr; }});

    // Prices belong to the catalog they were delivered for: a new catalog has
    // none, so the next sync must ask again.
    GameDataCatalog<IAPProduct>::setReplacedHandler(&StoreWrapper_JNI::reset);
}
