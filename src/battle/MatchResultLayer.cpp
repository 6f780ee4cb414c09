/*
 * Turns the reward reply of a finished match into profile changes and a panel that shows them.
 * Initialisation reads the reply first, because the brigade rows and the target experience are
 * built from the gains it leaves behind. The rows stand in for four placeholder nodes and are
 * rebuilt in place when a brigade summary closes. The player's own experience is held back as a
 * target and written to the profile on closing. The social posts derive their text and picture
 * from the battle's status on demand.
 */
#include "battle/MatchResultLayer.h"

#include <ctime>

#include "app/FacebookWrapper.h"
#include "app/JavaWrapperJNI.h"
#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "app/TextUtils.h"
#include "battle/BattleScene.h"
#include "battle/model/BattleTable.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/TouchDispatcher.h"
#include "net/game/SentOperation.h"
#include "profile/Brigade.h"
#include "profile/Division.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/Create.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"

namespace {

constexpr const char* kTag = "MatchResultLayer";
constexpr const char* kFont = "nextel.ttf";
constexpr const char* kBrigadeSummaryClosed = "BrigadeSummaryClosed";
// The pictures the Facebook post shows, by the result.
constexpr const char* kWonPicture = "https://vosk.example/share/victory.png";
constexpr const char* kLostPicture = "https://vosk.example/share/defeat.png";
constexpr const char* kDrawPicture = "https://vosk.example/share/draw.png";
constexpr int kRewardPlayerXP = 3;
constexpr int kRewardBrigadeXP = 4;
// Ten above the smallest 32-bit int, which leaves the background behind the panel's other
// children.
constexpr int kBackgroundZ = -2147483638;

enum class Result { None, Won, Lost, Draw };

// Folds the battle's status codes into an outcome: 5 and 8 are wins, 6 and 7 losses, 13 a draw.
// Other codes give None, which leaves the message and the picture address empty.
Result resultOf(int status) {
    switch (status) {
        case 5:
        case 8: return Result::Won;
        case 6:
        case 7: return Result::Lost;
        case 13: return Result::Draw;
        default: return Result::None;
    }
}

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

// The division's slot holding the brigade, 1 to 4; 0 when it holds it in none.
int slotOfBrigade(const Division* division, int progressId) {
    // An id of 0 or below is turned away first, so it cannot match a slot that itself reports such
    // an id.
    if (!division || progressId <= 0) return 0;
    for (int slot = 1; slot <= 4; ++slot)
        if (division->GetBrigadeProgressIDAtSlot(slot) == progressId) return slot;
    return 0;
}

}  // namespace

MatchResultLayer* MatchResultLayer::create(BattleScene* battle, SentOperation* rewardReply) {
    return createWith(new MatchResultLayer(), &MatchResultLayer::init, battle, rewardReply);
}

MatchResultLayer::~MatchResultLayer() {
    // The rows are also retained by the two arrays, so the children and both arrays are let go
    // before the texture purge; otherwise the rows would still hold their textures.
    removeAllChildrenWithCleanup(true);
    if (slotNodes_) slotNodes_->release();
    if (spare_) spare_->release();
    engine::NotificationCenter::getInstance()->removeObserver(this, kBrigadeSummaryClosed);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

bool MatchResultLayer::init(BattleScene* battle, SentOperation* rewardReply) {
    if (!engine::Layer::init()) return false;
    PlayerStatLayer* profile = PlayerStatLayer::sharedLayer();
    battle_ = battle;
    // Read before the reward is applied; the target experience is counted from this value.
    startingXP_ = profile->getPlayerXP();
    // Both arrays are created autoreleased, so they are retained here to outlast the current
    // frame; the destructor releases them.
    slotNodes_ = engine::Array::create();
    slotNodes_->retain();
    spare_ = engine::Array::create();
    spare_->retain();
    uiScale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    const float s = uiScale_;
    const engine::Size win = engine::Director::sharedDirector()->getWinSize();
    // The panel size is the window without the width of the profile's side layer. It is separate
    // from the content size, which follows the background picture and places the controls below.
    size_ = {win.width - profile->getContentSize().width, win.height};

    // The match is over: the division is free again.
    if (Division* division = battle_ ? profile->getDivisionWithID(battle_->getDeployedDivisionID()) : nullptr) {
        division->onContract = false;
        division->inMultiplayerMatch = false;
    }

    engine::Sprite* background = engine::Sprite::create("multiplayer_addFriend_bg.png");
    background->setAnchorPoint({0, 0});
    background->setPosition(0, 0);
    addChild(background, kBackgroundZ);
    setContentSize(background->getContentSize());
    const float width = getContentSize().width, height = getContentSize().height;
    xpGained_ = 0;
    slotGains_ = {};
    // Must run after the gains are zeroed and before the rows and the target experience are made,
    // since both use what it stores.
    readReward(rewardReply);

    engine::MenuItemSprite* close =
        engine::MenuItemSprite::create(engine::Sprite::create("Battlescene_Close-Normal.png"),
                                       engine::Sprite::create("Battlescene_Close-Selected.png"), nullptr);
    close->setCallback([this](engine::MenuItem* item) { closeBtnTapped(item); });
    close->setAnchorPoint({1, 1});
    close->setPosition(width - 17 * s, height - 23 * s);
    MenuWithPriority* menu = MenuWithPriority::create(kCloseMenuPriority);
    menu->setPosition(0, 0);
    menu->addChild(close);
    menu->setKeyBackMenuItem(close);
    addChild(menu, 20);

    engine::Sprite* frame = engine::Sprite::create("cancel_btn.png");
    frame->setAnchorPoint({0, 1});
    frame->setPosition(20 * s, height - 23 * s);
    addChild(frame, 10);
    const engine::Size frameSize = frame->getContentSize();
    const Faction* owner = battle_ ? battle_->getOwnerFaction() : nullptr;
    if (engine::Sprite* banner = KVGlobals::bannerIcon(owner ? owner->banner : BannerData{}, true)) {
        banner->setPosition(frameSize.width / 2, frameSize.height / 2);
        const float bannerWidth = banner->getContentSize().width;
        // Fits the banner to 80% of the frame's width: with a frame 100 wide and a banner 40 wide
        // the scale is 0.8 * 100 / 40 = 2. A banner of zero width keeps its scale, which avoids a
        // division by zero.
        if (bannerWidth > 0) banner->setScale(0.8f * frameSize.width / bannerWidth);
        frame->addChild(banner);
    }
    const float besideFrame = frame->getPositionX() + frameSize.width + 10 * s;
    engine::LabelTTF* name = engine::LabelTTF::create(profile->getCommanderName(), kFont, 14 * s);
    name->setAnchorPoint({0, 1});
    name->setPosition(besideFrame, frame->getPositionY());
    addChild(name, 10);
    engine::Sprite* bar = engine::Sprite::create("xp_bar_bg.png");
    bar->setAnchorPoint({0, 1});
    bar->setPosition(besideFrame, frame->getPositionY() - 6 * s - name->getContentSize().height);
    addChild(bar, 10);
    engine::Sprite* full = engine::Sprite::create("xp_bar_full.png");
    full->setAnchorPoint({0, 1});
    full->setPosition(bar->getPosition());
    addChild(full, 11, kXPBarFullTag);
    engine::LabelTTF* xp = engine::LabelTTF::create("", kFont, 14 * s);
    xp->setPosition(width - 72 * s, height - 24 * s);
    addChild(xp, 10, kXPLabelTag);
    engine::LabelTTF* gain = engine::LabelTTF::create("", kFont, 14 * s);
    gain->setPosition(width - 72 * s, height - 40 * s);
    addChild(gain, 10, kXPGainLabelTag);

    static constexpr float kSlotPlaces[4][2] = {{17, 234}, {230, 234}, {17, 182}, {230, 182}};
    // Empty nodes mark the four slot places in slot order, two columns by two rows. The refresh
    // below takes each position from the node it replaces, so they have to exist before it runs.
    for (const auto& place : kSlotPlaces) {
        engine::Node* slot = engine::Node::create();
        slot->setPosition(place[0] * s, place[1] * s);
        addChild(slot);
        slotNodes_->addObject(slot);
    }
    updateAllBrigadeUnderlays();

    engine::NotificationCenter::getInstance()->addObserver(
        this, engine::callfuncO_selector(&MatchResultLayer::OnBrigadeSummaryClosed), kBrigadeSummaryClosed, nullptr);
    setTouchEnabled(true);
    // With 1200 at the start and 80 gained the target is 1280. The profile keeps 1200 until the
    // panel is closed.
    targetXP_ = startingXP_ + xpGained_;
    schedule(engine::schedule_selector(&MatchResultLayer::updateXP));
    return true;
}

// Applies the reply to the profile: parameter 103 lists the rewards, parameter 104 maps brigade
// progress ids to cooldowns. A null reply or one without parameters changes nothing. Without a
// known division the player's gain is still read, but no brigade is credited, because the slot
// lookup then returns 0.
void MatchResultLayer::readReward(const SentOperation* reply) {
    if (!reply || !reply->parameters) return;
    PlayerStatLayer* profile = PlayerStatLayer::sharedLayer();
    Division* division = battle_ ? profile->getDivisionWithID(battle_->getDeployedDivisionID()) : nullptr;
    const RT::Hashtable& rewards = BattleTable::parameterTable(*reply->parameters, 103);
    for (unsigned i = 0; i < rewards.size(); ++i) {
        const RT::Hashtable* entry = BattleTable::asTable(&rewards[i]);
        if (!entry) {
            engine::platform::logf(engine::platform::LogLevel::Warn, kTag, "reward entry %u is not a table; skipped",
                                   i);
            continue;
        }
        // In an entry, key 1 is the kind of reward, key 2 the amount and key 3, for brigades, the
        // progress id.
        const int amount = BattleTable::intAt(*entry, 2);
        switch (BattleTable::intAt(*entry, 1)) {
            case kRewardPlayerXP: xpGained_ = amount; break;
            case kRewardBrigadeXP: {
                const int progressId = BattleTable::intAt(*entry, 3);
                const int slot = slotOfBrigade(division, progressId);
                // Brigades outside the deployed division are passed over: they have no row here
                // and get no credit.
                if (slot == 0) break;
                Brigade* brigade = profile->getBrigadeWithID(progressId);
                BrigadeType* type = brigade ? brigade->getBrigadeType() : nullptr;
                // Experience is kept on the brigade's type object, not on the brigade, so a
                // brigade without a type shows its gain but has nothing to add it to.
                if (type) type->experience += amount;
                slotGains_[static_cast<std::size_t>(slot - 1)] = amount;
                break;
            }
            default: break;
        }
    }

    // Cooldowns count from the last stat reply, like the others the profile holds.
    const RT::Hashtable& cooldowns = BattleTable::parameterTable(*reply->parameters, 104);
    // Seconds since the last stat reply. If that came at 1000 and it is now 1030, a cooldown of 60
    // is stored as 90: counted from 1000 it still ends at 1090.
    const int sinceStats = static_cast<int>(engine::platform::wallSeconds()) - profile->getStatUpdateTime();
    for (unsigned i = 0; i < cooldowns.size(); ++i) {
        int progressId = 0;
        if (!BattleTable::intKeyOf(cooldowns.getKeyAt(i), progressId)) continue;
        // The type and dimension tests come before the typed read, so only a single int is read as
        // one; an array of ints is skipped like another type.
        const int* seconds = cooldowns[i].getType() == RT::TypeCode::INTEGER && cooldowns[i].getDimensions() == 0
                                 ? cooldowns[i].elements<int>()
                                 : nullptr;
        if (!seconds) {
            engine::platform::logf(engine::platform::LogLevel::Warn, kTag,
                                   "cooldown of brigade %d is not an int; skipped", progressId);
            continue;
        }
        if (slotOfBrigade(division, progressId) == 0) continue;
        if (Brigade* brigade = profile->getBrigadeWithID(progressId)) brigade->cooldown = *seconds + sinceStats;
    }
}

// Slots count from 1 and the array from 0, so slot 1 is index 0. A slot out of range, or a call
// before the array exists, gives null.
engine::Node* MatchResultLayer::getSlotNode(int slot) const {
    if (!slotNodes_ || slot < 1 || static_cast<std::size_t>(slot) > slotNodes_->count()) return nullptr;
    return static_cast<engine::Node*>(slotNodes_->objectAtIndex(static_cast<std::size_t>(slot - 1)));
}

// Replaces the node of each slot with a new row at the same position. New rows gather in the spare
// array while the old ones are walked, so the slot array does not change under the loop. It can be
// run repeatedly: the gains stay stored, and no experience is credited here.
void MatchResultLayer::updateAllBrigadeUnderlays() {
    const float s = uiScale_;
    PlayerStatLayer* profile = PlayerStatLayer::sharedLayer();
    // Without the division the profile knows there are no rows to show.
    const Division* division = battle_ ? profile->getDivisionWithID(battle_->getDeployedDivisionID()) : nullptr;
    spare_->removeAllObjects();
    for (std::size_t i = 0; i < slotNodes_->count(); ++i) {
        auto* old = static_cast<engine::Node*>(slotNodes_->objectAtIndex(i));
        engine::Node* row = nullptr;
        if (division) {
            const int slot = static_cast<int>(i) + 1;
            const Brigade* brigade = profile->getBrigadeWithID(division->GetBrigadeProgressIDAtSlot(slot));
            engine::Point cursor = old->getPosition();
            row = KVGlobals::addBrigadeTemplateToLayer(this, cursor, 10, brigade, false, false, false, false,
                                                       {255, 255, 255, 255});
            if (row) {
                row->setPosition(old->getPosition());
                if (brigade && slotGains_[i] != 0) {
                    // The sign is part of the format, so a gain of 120 reads "+120 XP". A gain of
                    // 0 gets no label.
                    engine::LabelTTF* gain =
                        engine::LabelTTF::create(Localization::format("%+d XP", slotGains_[i]), kFont, 10 * s);
                    gain->setColor({0, 255, 0});
                    gain->setAnchorPoint({1, 0.5f});
                    gain->setPosition(169 * s, 23.5f * s);
                    row->addChild(gain, 15, kGainLabelTag);
                }
            }
        }
        // A plain node takes the slot when there is no division or no row was made. This keeps
        // four entries in the array and saves the position for the next refresh.
        if (!row) {
            row = engine::Node::create();
            row->setPosition(old->getPosition());
            addChild(row);
        }
        spare_->addObject(row);
        // The slot array still retains the old node here, so its position could be read above and
        // it is let go when the array is emptied below.
        old->removeFromParentAndCleanup(true);
    }
    slotNodes_->removeAllObjects();
    for (std::size_t i = 0; i < spare_->count(); ++i) slotNodes_->addObject(spare_->objectAtIndex(i));
}

// The rows are built afresh from the brigades as the profile holds them at this moment.
void MatchResultLayer::OnBrigadeSummaryClosed(engine::Ref* /*object*/) { updateAllBrigadeUnderlays(); }

void MatchResultLayer::closeBtnTapped(engine::Ref* /*sender*/) {
    // Leaving the parent can drop the last reference to this layer, and targetXP_ is read after
    // that, so the layer is kept alive until the end of the method.
    engine::RefPtr<MatchResultLayer> keep(this);
    if (engine::Node* parent = getParent())
        if (engine::Node* overlay = parent->getChildByTag(kParentOverlayTag)) overlay->removeFromParentAndCleanup(true);
    removeFromParentAndCleanup(true);
    // The level stays as it is: the next stat reply brings it.
    PlayerStatLayer::sharedLayer()->setPlayerXP(targetXP_);
}

// Picks the text in two steps, outcome and then kind of match. Types 1 and 5 use the opponent
// texts, 2 and 3 the skirmish texts; type 1 with status 5 gives "WinOpponentMessage". Without a
// battle, with an undecided status or with another type the result is empty.
std::string MatchResultLayer::matchMessage() const {
    if (!battle_) return {};
    const Result result = resultOf(battle_->getMatchStatus());
    if (result == Result::None) return {};
    const int type = battle_->getMatchType();
    const bool opponent = type == 1 || type == 5;
    if (!opponent && type != 2 && type != 3) return {};
    const char* key = nullptr;
    switch (result) {
        case Result::Won: key = opponent ? "WinOpponentMessage" : "WinSkirmishMessage"; break;
        case Result::Lost: key = opponent ? "LoseOpponentMessage" : "LoseSkirmishMessage"; break;
        default: key = opponent ? "DrawOpponentMessage" : "DrawSkirmishMessage"; break;
    }
    std::string message = Localization()("BattleScene", "Rewards", key, nullptr);
    if (opponent) {
        // A computer side has no player faction to name.
        const Faction* other = battle_->getOpponentPlayerFaction();
        // Only the opponent texts are used as a format, with the name as their argument; skirmish
        // texts go out as they are.
        message = Localization::format(message, other ? other->name : text("BattleScene", "TheEnemy"));
    }
    return cutUtf8(message, kMaxMessageLength);
}

// Unlike the message, this ignores the match type, so a decided match of another type has a
// picture but no text.
std::string MatchResultLayer::matchPictureAddress() const {
    switch (battle_ ? resultOf(battle_->getMatchStatus()) : Result::None) {
        case Result::Won: return kWonPicture;
        case Result::Lost: return kLostPicture;
        case Result::Draw: return kDrawPicture;
        default: return {};
    }
}

void MatchResultLayer::facebookBtnTapped(engine::Ref* /*sender*/) {
    if (!FacebookWrapper::IsFBLoggedIn()) {
        engine::platform::log(engine::platform::LogLevel::Info, kTag, "no Facebook login: nothing posted");
        return;
    }
    FacebookWrapper::createFacebookMatchMessage(matchMessage(), matchPictureAddress());
}

void MatchResultLayer::twitterBtnTapped(engine::Ref* /*sender*/) {
    // The temporary string lives until the end of this statement, so the pointer is valid during
    // the call but must not be kept after it.
    JavaWrapperJNI::createTwitterMatchMessageJni(matchMessage().c_str());
}

void MatchResultLayer::updateXP(float /*dt*/) {}

void MatchResultLayer::updateXPLabels() {}

void MatchResultLayer::registerWithTouchDispatcher() {
    // Lower priorities are served first, so the close menu at -902 gets a touch before this layer
    // at -900 swallows it.
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

// Claiming the touch is what makes the swallowing flag take effect; returning false would let it
// through to the layers behind.
bool MatchResultLayer::ccTouchBegan(engine::Touch* /*touch*/, engine::Event* /*event*/) { return true; }
