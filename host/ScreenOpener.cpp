/*
 * Turns a screen name into a kind and its numbers, then puts that screen on the running main-menu
 * scene, once. parse() comes first, then step() runs once a frame and waits for the menu to
 * settle. The pickers take two stages: step() swaps in the campaign map and holds it in map_, and
 * while map_ is set each later call goes to openPickers() until the map is the running main layer.
 */
#include "ScreenOpener.h"

#include <cstdio>
#include <cstdlib>

#include "campaign/CodexMenuArticleLayer.h"
#include "campaign/CodexMenuLayer.h"
#include "campaign/ContractsLayer.h"
#include "campaign/ManageDivisionsLayer.h"
#include "campaign/RecruitBrigadeLayer.h"
#include "engine/Director.h"
#include "frontend/MainMenuScene.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/KVGlobals.h"

namespace {

// A whole decimal number and nothing else.
bool number(const std::string& text, int& out) {
    // Nine digits at most keep the value inside an int: 999999999 fits, ten digits might not.
    // Signs and spaces fail below, so the result is never negative.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    out = std::atoi(text.c_str());
    return true;
}

}  // namespace

bool ScreenOpener::parse(const std::string& name) {
    if (name == "recruiting") {
        kind_ = Kind::Recruiting;
        return true;
    }
    if (name == "article") {
        kind_ = Kind::Article;
        return true;
    }
    const std::string pickers = "pickers:";
    // A search from position 0 can match only at the start, so this tests for a prefix.
    if (name.rfind(pickers, 0) == 0) {
        if (!number(name.substr(pickers.size()), contract_)) return false;
        kind_ = Kind::Pickers;
        return true;
    }
    if (name == "divisions") {
        kind_ = Kind::Divisions;
        return true;
    }
    const std::string prefix = "brigade:";
    if (name.rfind(prefix, 0) != 0) return false;
    // For brigade:3:12 the rest is 3:12 with its colon at 1, giving type 3 and progress 12. A
    // second colon would fall into the last part and fail number().
    const std::string rest = name.substr(prefix.size());
    const std::size_t colon = rest.find(':');
    if (colon == std::string::npos || !number(rest.substr(0, colon), brigadeType_) ||
        !number(rest.substr(colon + 1), brigadeProgress_))
        return false;
    kind_ = Kind::Brigade;
    return true;
}

bool ScreenOpener::openPickers() {
    auto* scene = dynamic_cast<MainMenuScene*>(engine::Director::sharedDirector()->getRunningScene());
    // False here makes step() come back next frame.
    if (!scene || scene->getMainLayer() != map_.get() || !map_->isRunning()) return false;
    ContractsLayer* map = map_.get();
    // A bare node tagged with the contract number serves as the touched pin.
    engine::Node* pin = engine::Node::create();
    pin->setTag(contract_);
    map->OnPinTouch(pin);
    if (map->getBubbleState() != ContractsLayer::BubbleDescription) {
        std::printf("vosk-host: no contract %d on the campaign map\n", contract_);
    } else {
        map->proceedContractConfirmed(nullptr);
        std::printf("vosk-host: opened the bubble of contract %d and asked for its picker\n", contract_);
    }
    std::fflush(stdout);
    map_ = nullptr;
    return true;
}

bool ScreenOpener::step() {
    // Comes before the opened_ test, since opened_ is already true while the map waits for its
    // bubble.
    if (map_) return openPickers();
    if (kind_ == Kind::None || opened_) return opened_;
    engine::Director* director = engine::Director::sharedDirector();
    auto* scene = dynamic_cast<MainMenuScene*>(director->getRunningScene());
    if (!scene) {
        // The count restarts, so the settling frames must be consecutive: calls 1 to 89 return
        // false and the 90th opens the screen.
        mainMenuFrames_ = 0;
        return false;
    }
    if (++mainMenuFrames_ < kSettleFrames) return false;
    // Set before the switch, so a screen that cannot be created is not tried again.
    opened_ = true;
    const engine::Size win = director->getWinSize();
    switch (kind_) {
        case Kind::Recruiting:
            if (RecruitBrigadeLayer* layer = RecruitBrigadeLayer::create()) scene->addChild(layer, 1000);
            std::printf("vosk-host: opened the recruiting screen\n");
            break;
        case Kind::Brigade:
            KVGlobals::showBrigadeSummaryPage(brigadeType_, brigadeProgress_);
            std::printf("vosk-host: opened the brigade panel of type %d, brigade %d\n", brigadeType_, brigadeProgress_);
            break;
        case Kind::Article: {
            const float width = win.width - PlayerStatLayer::sharedLayer()->getContentSize().width;
            CodexMenuLayer* codex = CodexMenuLayer::create({width, win.height}, false);
            CodexMenuArticleLayer* article =
                codex ? CodexMenuArticleLayer::createSample({width, win.height - 60}) : nullptr;
            if (!codex || !article) {
                std::printf("vosk-host: no sample article\n");
                break;
            }
            scene->transitionToMainLayer(codex);
            article->placeInCodex(codex);
            std::printf("vosk-host: opened the sample article in the codex\n");
            break;
        }
        case Kind::Pickers:
            // The bubble opens once the swap to the map is over.
            map_ = ContractsLayer::create(-1);
            if (!map_) break;
            scene->transitionToMainLayer(map_.get());
            // Still false, because openPickers() has its part to do.
            return false;
        case Kind::Divisions:
            if (ManageDivisionsLayer* layer = ManageDivisionsLayer::create()) scene->transitionToMainLayer(layer);
            std::printf("vosk-host: opened the divisions overview\n");
            break;
        case Kind::None: break;
    }
    std::fflush(stdout);
    return true;
}
