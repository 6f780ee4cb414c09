/*
 * Plays a list of dialogue lines over the battle. init builds a hidden bar with its labels and
 * arrows, and a short delayed action then calls runNextDialogueLine, which fades everything in for
 * the first line. An accepted tap moves lineIndex_ on and calls it again, and later lines
 * cross-fade just the text and, if it changed, the name. Once the index passes the last line,
 * endDialogue fades the nodes out and endDialoguePart2 removes the layer before calling the
 * follow-up. From then on ending_ turns away taps and repeated calls.
 */
#include "battle/BattleSceneDialogueLayer.h"

#include "app/MusicManager.h"
#include "app/SettingsManager.h"
#include "battle/BattleScene.h"
#include "engine/Containers.h"
#include "engine/Director.h"
#include "engine/InstantActions.h"
#include "engine/IntervalActions.h"
#include "engine/LabelTTF.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/TouchDispatcher.h"
#include "ui/Create.h"

namespace {

constexpr const char* kFont = "nextel.ttf";
constexpr engine::Color3B kTextColour = {80, 40, 0};

// A null list, an index out of range, an entry that is not a dictionary and a missing key all give
// an empty string, so a gap in the script shows as blank text.
std::string lineText(engine::Array* lines, int index, const char* key) {
    if (!lines || index < 0 || static_cast<std::size_t>(index) >= lines->count()) return {};
    auto* line = dynamic_cast<engine::Dictionary*>(lines->objectAtIndex(static_cast<std::size_t>(index)));
    const engine::String* value = line ? line->valueForKey(key) : nullptr;
    return value ? value->getString() : std::string();
}

// Falls back to an empty sprite when the picture cannot be made, so init can read sizes and add
// children without null checks.
engine::Sprite* spriteOrBlank(const char* file) {
    engine::Sprite* sprite = engine::Sprite::create(file);
    return sprite ? sprite : engine::Sprite::create();
}

// Three hops of `step` 0.1 s apart, then back home, forever.
void bounce(engine::Node* arrow, float step, const engine::Point& home) {
    std::vector<engine::FiniteTimeAction*> steps;
    for (int i = 0; i < 3; ++i) {
        steps.push_back(engine::DelayTime::create(0.1f));
        // A move of zero duration is a jump. With home at -10 and a step of 3 the arrow shows at
        // -7, -4 and -1, then Place puts it back at exactly -10, so rounding cannot add up over
        // the loops.
        steps.push_back(engine::MoveBy::create(0, {step, 0}));
    }
    steps.push_back(engine::DelayTime::create(0.1f));
    steps.push_back(engine::Place::create(home));
    arrow->runAction(engine::RepeatForever::create(engine::Sequence::createWithActions(steps)));
}

void fadeTo(engine::Node* node, float duration, std::uint8_t opacity) {
    if (!node) return;
    // Stops an earlier fade so that two do not pull at the same opacity. Going by tag leaves the
    // arrows' endless bounce running.
    node->stopActionByTag(BattleSceneDialogueLayer::kFadeTag);
    engine::Action* fade = engine::FadeTo::create(duration, opacity);
    fade->setTag(BattleSceneDialogueLayer::kFadeTag);
    node->runAction(fade);
}

}  // namespace

BattleSceneDialogueLayer* BattleSceneDialogueLayer::create(BattleScene* scene, engine::Array* lines,
                                                           engine::Ref* target, engine::SEL_CallFunc followUp) {
    return createWith(new BattleSceneDialogueLayer(),
                      [&](BattleSceneDialogueLayer* layer) { return layer->init(scene, lines, target, followUp); });
}

BattleSceneDialogueLayer::~BattleSceneDialogueLayer() {
    // The children go first, so that textures used by them alone count as unused when the cache is
    // cleared below.
    removeAllChildrenWithCleanup(true);
    if (lines_) lines_->release();
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

bool BattleSceneDialogueLayer::init(BattleScene* scene, engine::Array* lines, engine::Ref* target,
                                    engine::SEL_CallFunc followUp) {
    if (!engine::Layer::init() || !scene) return false;
    uiScale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    const float s = uiScale_;
    winSize_ = engine::Director::sharedDirector()->getWinSize();
    scene_ = scene;
    lines_ = lines;
    // The list is kept alive until the destructor. The target is not retained, so the caller must
    // keep it alive until the follow-up has run.
    if (lines_) lines_->retain();
    target_ = target;
    followUp_ = followUp;

    bar_ = spriteOrBlank("Battlescene_DialogBar.png");
    bar_->setAnchorPoint({0.5f, 0});
    bar_->setPosition({winSize_.width / 2, 10 * s});
    bar_->setOpacity(0);
    // Visibility doubles as a flag: runNextDialogueLine takes a hidden bar to mean that no line
    // has been shown yet.
    bar_->setVisible(false);
    addChild(bar_, kBarZ);
    const engine::Size bar = bar_->getContentSize();

    // The fixed box keeps the text inside the bar's border: at scale 1 a bar of 300 by 60 gives it
    // 270 by 46.
    textLabel_ = engine::LabelTTF::create("", kFont, 12 * s, {bar.width - 30 * s, bar.height - 14 * s},
                                          engine::kTextAlignmentCenter, engine::kVerticalTextAlignmentCenter);
    textLabel_->setAnchorPoint({0.5f, 0.5f});
    textLabel_->setPosition({bar.width / 2, bar.height / 2 + 0.5f * s});
    textLabel_->setColor(kTextColour);
    textLabel_->setOpacity(0);
    textLabel_->setVisible(false);
    bar_->addChild(textLabel_);

    leftArrow_ = spriteOrBlank("dialogArrowRight.png");
    leftArrow_->setAnchorPoint({1, 0.5f});
    const engine::Point leftHome = {-10 * s, bar.height / 2};
    leftArrow_->setPosition(leftHome);
    leftArrow_->setVisible(false);
    leftArrow_->setOpacity(0);
    bar_->addChild(leftArrow_);
    // The left arrow hops to the right and the right arrow, with its negative step, to the left,
    // so both point in towards the bar.
    bounce(leftArrow_, 3 * s, leftHome);

    rightArrow_ = spriteOrBlank("dialogArrowRight2.png");
    rightArrow_->setAnchorPoint({0, 0.5f});
    const engine::Point rightHome = {bar.width + 10 * s, bar.height / 2};
    rightArrow_->setPosition(rightHome);
    rightArrow_->setVisible(false);
    rightArrow_->setOpacity(0);
    bar_->addChild(rightArrow_);
    bounce(rightArrow_, -3 * s, rightHome);

    const engine::Size arrow = leftArrow_->getContentSize();
    nameLabel_ = engine::LabelTTF::create("", kFont, 12 * s);
    nameLabel_->setAnchorPoint({0.5f, 0});
    nameLabel_->setPosition({arrow.width / 2, arrow.height / 2 - 3.5f * s});
    nameLabel_->setVisible(false);
    nameLabel_->setOpacity(0);
    // As a child of the left arrow, the name bounces along with it.
    leftArrow_->addChild(nameLabel_);

    // A conversation is read at normal speed, whatever the replay's.
    scene_->setGameTimeScaleWithSetting(0);
    lineIndex_ = 0;
    // The first line is started by an action and not from within init, so even an empty list ends
    // the dialogue after the layer has been set up.
    runAction(engine::Sequence::create(
        engine::DelayTime::create(0.015f),
        engine::CallFunc::create(this, engine::callfunc_selector(&BattleSceneDialogueLayer::runNextDialogueLine))));
    setTouchEnabled(true);
    return true;
}

engine::Node* BattleSceneDialogueLayer::shownNodes(int i) const {
    // Built anew on each call, because a cross-fade replaces the text and name labels with new
    // objects.
    engine::Node* nodes[] = {bar_, textLabel_, leftArrow_, rightArrow_, nameLabel_};
    return i >= 0 && i < 5 ? nodes[i] : nullptr;
}

void BattleSceneDialogueLayer::fadeShownNodes(std::uint8_t opacity) {
    for (int i = 0; i < 5; ++i) fadeTo(shownNodes(i), kFade, opacity);
}

void BattleSceneDialogueLayer::runNextDialogueLine() {
    if (ending_) return;
    const int count = lines_ ? static_cast<int>(lines_->count()) : 0;
    // A null list counts as zero lines and ends here too.
    if (lineIndex_ >= count) {
        endDialogue();
        return;
    }
    MusicManager::sharedInstance()->playSoundEffect(kClickSound);
    const std::string text = lineText(lines_, lineIndex_, "Text");
    const std::string name = lineText(lines_, lineIndex_, "Name");
    if (!bar_->isVisible()) {
        textLabel_->setString(text);
        nameLabel_->setString(name);
        textLabel_->setColor(kTextColour);
        for (int i = 0; i < 5; ++i) {
            shownNodes(i)->setVisible(true);
            // The fade to 255 has to start from clear, whatever opacity the nodes had.
            if (auto* rgba = dynamic_cast<engine::RGBAProtocol*>(shownNodes(i))) rgba->setOpacity(0);
        }
        fadeShownNodes(255);
        return;
    }
    if (engine::Node* stale = bar_->getChildByTag(kOldTextTag)) stale->removeFromParent();
    textLabel_ = crossFadeLabel(textLabel_, text, bar_, kOldTextTag);
    // When the same speaker goes on, the name label stays as it is and does not blink.
    if (name != nameLabel_->getString()) {
        for (engine::Node* arrow : {static_cast<engine::Node*>(leftArrow_), static_cast<engine::Node*>(rightArrow_)}) {
            if (engine::Node* stale = arrow->getChildByTag(kOldNameTag)) stale->removeFromParent();
        }
        nameLabel_ = crossFadeLabel(nameLabel_, name, leftArrow_, kOldNameTag);
    }
}

engine::LabelTTF* BattleSceneDialogueLayer::crossFadeLabel(engine::LabelTTF* old, const std::string& text,
                                                           engine::Node* parent, int oldTag) {
    // The new label takes font, box, alignment and position from the old one, so parent must be
    // the old label's parent. The caller has to store the result in the member that held the old
    // label.
    engine::LabelTTF* label =
        engine::LabelTTF::create(text, old->getFontName(), old->getFontSize(), old->getDimensions(),
                                 old->getHorizontalAlignment(), old->getVerticalAlignment());
    label->setAnchorPoint(old->getAnchorPoint());
    label->setPosition(old->getPosition());
    // This comparison works because the caller assigns textLabel_ after this method has returned.
    label->setColor(old == textLabel_ ? kTextColour : old->getColor());
    label->setOpacity(0);
    parent->addChild(label);
    // The new text waits while the old one fades, 0.15 s out and then 0.15 s in, so the two never
    // overlap.
    auto* fadeIn =
        engine::Sequence::create(engine::DelayTime::create(kCrossFade), engine::FadeTo::create(kCrossFade, 255));
    // The tag lets endDialogue replace a fade-in that is still running.
    fadeIn->setTag(kFadeTag);
    label->runAction(fadeIn);

    old->stopActionByTag(kFadeTag);
    old->setTag(oldTag);
    old->runAction(engine::Sequence::create(
        engine::FadeTo::create(kCrossFade, 0),
        engine::CallFuncND::create(scene_, engine::callfuncND_selector(&BattleScene::removeChildCallback), old)));
    return label;
}

void BattleSceneDialogueLayer::endDialogue() {
    if (ending_) return;
    ending_ = true;
    fadeShownNodes(0);
    MusicManager::sharedInstance()->playSoundEffect(kClickSound);
    // The wait equals the fade's length, so the layer leaves when its nodes have become clear.
    runAction(engine::Sequence::create(
        engine::DelayTime::create(kFade),
        engine::CallFunc::create(this, engine::callfunc_selector(&BattleSceneDialogueLayer::endDialoguePart2))));
}

void BattleSceneDialogueLayer::endDialoguePart2() {
    retain();  // alive for the rest of the call
    // Copied before the layer leaves its parent. The follow-up runs last, with this dialogue gone
    // and the speed restored, so it can open another one.
    BattleScene* scene = scene_;
    engine::Ref* target = target_;
    const engine::SEL_CallFunc followUp = followUp_;
    removeFromParentAndCleanup(true);
    // Outside the battle phase the time scale stays at the setting 0 that init chose.
    if (scene->getBattleScenePhase() == BattleScenePhaseBattle)
        scene->setGameTimeScaleWithSetting(SettingsManager::sharedInstance()->GetBattleSpeed());
    if (target && followUp) (target->*followUp)();
    // This may free the layer, so no member may be used after it.
    release();
}

void BattleSceneDialogueLayer::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

// Claiming each touch, with swallowing on, keeps taps from handlers of a higher priority number
// while the dialogue is up.
bool BattleSceneDialogueLayer::ccTouchBegan(engine::Touch* /*touch*/, engine::Event* /*event*/) { return true; }

void BattleSceneDialogueLayer::ccTouchMoved(engine::Touch* /*touch*/, engine::Event* /*event*/) {}

void BattleSceneDialogueLayer::ccTouchEnded(engine::Touch* /*touch*/, engine::Event* /*event*/) {
    // A tap during a fade is ignored, so a fast double tap cannot skip a line.
    if (ending_ || textLabel_->numberOfRunningActions() > 0) return;
    ++lineIndex_;
    runNextDialogueLine();
}

void BattleSceneDialogueLayer::ccTouchCancelled(engine::Touch* /*touch*/, engine::Event* /*event*/) {}
