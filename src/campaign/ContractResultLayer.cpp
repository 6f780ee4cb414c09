/*
 * Turns the server's answer to a contract into a result screen, with a picture on the left and a
 * scrolling column of texts, rewards and a brigade plate on the right. create has readAnswer
 * unpack the reply into a plain Answer, and init builds the screen from it, keeping nothing of the
 * operation. items_ lists the column for the scroller and for hit tests alike, while plates_ and
 * brigadeIds_ run in step so that a plate can be rebuilt when the BrigadeSummaryClosed
 * notification arrives. The layer removes itself, either from its complete button or on the back
 * key.
 */
#include "campaign/ContractResultLayer.h"

#include <algorithm>

#include "app/Localization.h"
#include "app/SettingsManager.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/LabelTTF.h"
#include "engine/NotificationCenter.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "net/game/SentOperation.h"
#include "net/realtime/Hashtable.h"
#include "net/realtime/JString.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/UTF8String.h"
#include "profile/CatalogFiles.h"
#include "profile/Contract.h"
#include "profile/GameDataCatalog.h"
#include "profile/sidebar/PlayerStatLayer.h"
#include "ui/Create.h"
#include "ui/KVGlobals.h"

namespace {

constexpr const char* kTag = "ContractResultLayer";
constexpr const char* kFont = "nextel.ttf";
constexpr const char* kBrigadeSummaryClosed = "BrigadeSummaryClosed";
constexpr std::size_t kNotFoundLimit = 254;

std::string text(const char* table, const char* key) { return Localization()(table, key, nullptr); }

bool readInt(const RT::Object* value, int& out) { return CatalogReply::asInt(value, out); }

// An absent value, one of another type and an array of strings all come back as an empty string,
// so callers need no error path.
std::string byteKeyedString(const RT::Hashtable& parameters, char key) {
    const RT::Object* value = CatalogReply::byteKeyed(parameters, key);
    if (!value || value->getType() != RT::TypeCode::STRING || value->getDimensions() != 0) return {};
    const RT::JString* s = value->elements<RT::JString>();
    return s ? RT::toUTF8(s->cstr(), s->length()) : std::string();
}

// With a width the text wraps and grows downwards; without one it stays on a single line.
engine::LabelTTF* label(const std::string& s, float size, float width = 0) {
    if (width > 0) return engine::LabelTTF::create(s, kFont, size, {width, 0}, engine::kTextAlignmentLeft);
    return engine::LabelTTF::create(s, kFont, size);
}

}  // namespace

// Does not fail: a null table, or a value that is missing or of the wrong type, leaves its field
// as Answer starts out, and the rest is still read.
ContractResultLayer::Answer ContractResultLayer::readAnswer(const RT::Hashtable* parameters) {
    Answer a;
    if (!parameters) return a;
    a.picture = byteKeyedString(*parameters, 'j');
    a.text = byteKeyedString(*parameters, 'k');
    KVGlobals::replaceSlashNWithNewLines(a.text);
    readInt(CatalogReply::byteKeyed(*parameters, 'n'), a.brigadeId);
    readInt(CatalogReply::byteKeyed(*parameters, 'm'), a.lodestones);
    const RT::Hashtable* rewards = CatalogReply::asTable(CatalogReply::byteKeyed(*parameters, 'h'));
    if (!rewards) return a;
    // Key 1 of an entry gives the kind, key 2 the amount and key 3 a further value for some kinds.
    // An entry with 1 = 4, 2 = 120 and 3 = 7 means 120 XP for brigade 7. A later entry of the same
    // kind replaces the earlier one and is not added to it.
    for (unsigned i = 0; i < rewards->size(); ++i) {
        // An entry that is not a table counts as empty.
        const RT::Hashtable* entry = CatalogReply::asTable(&(*rewards)[i]);
        static const RT::Hashtable empty;
        if (!entry) entry = &empty;
        int kind = 0;
        // An entry without a readable kind is skipped and the loop goes on with the next.
        if (!readInt(entry->getValue(RT::KeyObject<int>(1)), kind)) continue;
        const int amount = CatalogReply::intAt(*entry, 2);
        switch (kind) {
            case 1: a.silver = amount; break;
            case 2: {
                // For this kind key 2 holds the nation and key 3 the favour, so 1 = 2, 2 = 3 and 3
                // = 50 sets favour[3] to 50. The range check keeps a number from the server from
                // writing outside the array.
                const int nation = amount;
                if (nation >= 1 && nation <= 5) a.favour[nation] = CatalogReply::intAt(*entry, 3);
                else
                    engine::platform::logf(engine::platform::LogLevel::Warn, kTag, "favour for nation %d ignored",
                                           nation);
                break;
            }
            case 3: a.playerXP = amount; break;
            case 4:
                a.brigadeXP = amount;
                a.brigadeXPTarget = CatalogReply::intAt(*entry, 3);
                break;
            default: break;
        }
    }
    return a;
}

ContractResultLayer::ContractResultLayer()
    : scroller_(this, engine::schedule_selector(&ContractResultLayer::glideTick)),
      presses_(scroller_, [](engine::Node* button, bool pressed) {
          // The cast to a sprite holds because ccTouchBegan presses only the node with
          // kCompleteButtonTag, which init creates as a sprite. An image that does not load leaves
          // the old look.
          const char* file = pressed ? "header_btn_selected.png" : "header_btn.png";
          if (engine::Texture2D* t = engine::TextureCache::sharedTextureCache()->addImage(file))
              static_cast<engine::Sprite*>(button)->setTexture(t);
      }) {}

ContractResultLayer* ContractResultLayer::create(const Contract& contract, SentOperation* operation) {
    return createWith(new ContractResultLayer(), &ContractResultLayer::init, contract,
                      readAnswer(operation ? operation->parameters : nullptr));
}

// The observer goes first, so no notification reaches a layer being taken apart. The scroller lets
// go of its items before they are removed, and the texture purge comes last, when the children
// have given theirs up.
ContractResultLayer::~ContractResultLayer() {
    engine::NotificationCenter::getInstance()->removeObserver(this, kBrigadeSummaryClosed);
    scroller_.clearItems();
    removeAllChildrenWithCleanup(true);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

// Hangs the node's top left corner from the point and moves the point below it. From y = 300 with
// gaps of 5 and 2, a node 20 high at scale 1 has its top at 295 and leaves the point at 273. The
// indent shifts this node only, as point.x stays unchanged.
void ContractResultLayer::addNodeLeftForScroll(engine::Node* node, engine::Point& point, float gapBefore,
                                               float gapAfter, float indent) {
    point.y -= gapBefore;
    node->setAnchorPoint({0, 1});
    node->setPosition(point.x + indent, point.y);
    items_.push_back(node);
    addChild(node, kColumnZ);
    point.y -= node->getContentSize().height * node->getScaleY() + gapAfter;
}

// Takes its x from centreX and ignores point.x, while y advances as in addNodeLeftForScroll.
void ContractResultLayer::addNodeCenterForScroll(float centreX, engine::Node* node, engine::Point& point,
                                                 float gapBefore, float gapAfter) {
    point.y -= gapBefore;
    node->setAnchorPoint({0.5f, 1});
    node->setPosition(centreX, point.y);
    items_.push_back(node);
    addChild(node, kColumnZ);
    point.y -= node->getContentSize().height * node->getScaleY() + gapAfter;
}

bool ContractResultLayer::init(const Contract& contract, const Answer& answer) {
    if (!Layer::init()) return false;
    ui_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    const float s = ui_;
    const engine::Size window = engine::Director::sharedDirector()->getWinSize();
    // The sidebar's width is taken off, so the whole layout fits in what it leaves of the window.
    const float W = window.width - PlayerStatLayer::sharedLayer()->getContentSize().width;
    const float H = window.height;
    setContentSize({W, H});
    items_.reserve(10);
    brigadeXPTarget_ = answer.brigadeXPTarget;
    brigadeXP_ = answer.brigadeXP;

    engine::Sprite* background = engine::Sprite::create("minorContracts_resultscontent_bg.png");
    const float B = background->getContentSize().width;
    // Stretched in height only, so B stays valid as the width of the right-hand part. The check
    // avoids a division by zero.
    if (background->getContentSize().height > 0) background->setScaleY(H / background->getContentSize().height);
    background->setAnchorPoint({1, 0.5f});
    background->setPosition(W, H / 2);
    addChild(background, 5);

    // The picture: a bare file name from the server, else shown as missing.
    const float m = W - B + 5 * s;
    // The picture's area reaches 5 * s under the background's left edge, so no gap shows between
    // them. With W = 800, B = 500 and s = 1 the background begins at 300 and m is 305.
    engine::Node* picture = nullptr;
    if (!answer.picture.empty() && CatalogFiles::isBareFileName(answer.picture)) {
        engine::FileUtils* files = engine::FileUtils::getInstance();
        const bool notify = files->isPopupNotify();
        files->setPopupNotify(false);
        engine::Sprite* sprite = engine::Sprite::create(answer.picture);
        files->setPopupNotify(notify);
        const engine::Size size = sprite->getContentSize();
        if (size.width > 0 && size.height > 0) {
            // Covers the area without distorting or shrinking the picture. For m = 300 and H =
            // 600, a 200 by 150 picture has ratios 1.5 and 4 and is scaled by 4, so it sticks out
            // at the sides; one of 1000 by 1000 keeps scale 1.
            sprite->setScale(std::max({1.0f, m / size.width, H / size.height}));
            picture = sprite;
        }
    } else if (!answer.picture.empty()) {
        engine::platform::logf(engine::platform::LogLevel::Warn, kTag,
                               "result picture \"%s\" is not a bare file name; not shown", answer.picture.c_str());
    }
    if (!picture) {
        pictureMissing_ = true;
        auto* black = engine::LayerColor::create({0, 0, 0, 255}, m, H);
        std::string note = Localization::format("Image \"%s\"\n not found", answer.picture);
        // The name comes from the server and can be of any length, so the note is cut to a fixed
        // number of bytes.
        if (note.size() > kNotFoundLimit) note.resize(kNotFoundLimit);
        engine::LabelTTF* missing =
            engine::LabelTTF::create(note, kFont, 10 * s, {m - 30 * s, 0}, engine::kTextAlignmentCenter);
        missing->setPosition(m / 2, H / 2);
        black->addChild(missing);
        // A colour layer ignores its anchor by default; this lets the centring below work for the
        // box as it does for the sprite.
        black->ignoreAnchorPointForPosition(false);
        picture = black;
    }
    picture->setAnchorPoint({0.5f, 0.5f});
    picture->setPosition(m / 2, H / 2);
    addChild(picture, 1);

    // The column starts 20 * s inside the background and ends 10 * s before the right edge. With
    // the numbers above, x0 is 320 and w is 470. touchArea_ covers this strip over the full
    // height.
    const float x0 = W - B + 20 * s;
    const float w = W - x0 - 10 * s;
    touchArea_ = {x0, 0, w, H};
    engine::Point point{x0, H - 10 * s};

    engine::Node* icon = KVGlobals::nationFavourIcon(contract.nation, 18 * s);
    const engine::Size iconSize = icon->getContentSize();
    // Text width that remains beside the icon: 470 less an icon of 18 and a gap of 5 gives 447.
    const float c = w - (iconSize.width + 5 * s);
    addNodeLeftForScroll(icon, point, 0, 0, 0);

    engine::LabelTTF* name = label(contract.name, 16 * s, c);
    name->setColor({0, 255, 255});
    // buttonUnder passes over items with tag 0, so the label cannot hide a button from a touch.
    name->setTag(0);
    // The negative gap steps back up over the icon, so the name starts level with it: from a top
    // of 590, an icon 18 high leaves the point at 572, and adding 18 returns it to 590.
    addNodeLeftForScroll(name, point, -iconSize.height, 0, iconSize.width + 5 * s);

    engine::LabelTTF* description = label(contract.description, 12 * s, c);
    description->setTag(0);
    addNodeLeftForScroll(description, point, 5 * s, 0, 0);

    engine::LabelTTF* results = label(text("Contracts", "Results"), 14 * s);
    results->setColor({0, 255, 255});
    addNodeLeftForScroll(results, point, 5 * s, 0, 0);

    engine::LabelTTF* resultText = label(answer.text, 12 * s, c);
    resultText->setTag(0);
    addNodeLeftForScroll(resultText, point, 0, 0, 0);

    engine::LabelTTF* rewards = label(text("Contracts", "Rewards"), 14 * s);
    rewards->setColor({0, 255, 255});
    addNodeLeftForScroll(rewards, point, 5 * s, 0, 0);

    if (answer.playerXP != 0) {
        engine::LabelTTF* xp = label(Localization::format(text("Contracts", "GainedXP"), answer.playerXP), 12 * s, c);
        xp->setTag(0);
        addNodeLeftForScroll(xp, point, 0, s, 0);
    }

    const auto rewardLine = [&](engine::Node* rewardIcon, int amount, float indent) {
        // The icon moves the point down, so the place of the figure beside it is taken from the
        // earlier value.
        const engine::Point before = point;
        addNodeLeftForScroll(rewardIcon, point, 0, 2 * s, indent);
        // The format writes the sign even for gains, as in +50 and -20. Zero amounts do not get
        // here, because each caller tests for them first.
        engine::LabelTTF* figure = label(Localization::format("%+d", amount), 12 * s);
        figure->setAnchorPoint({0, 1});
        figure->setPosition(before.x + 13 * s, before.y + 3 * s);
        figure->setColor(amount >= 1 ? engine::Color3B{0, 255, 0} : engine::Color3B{255, 0, 0});
        // The figure shares the icon's row and does not move the point, but it has to be in items_
        // to scroll along.
        items_.push_back(figure);
        addChild(figure, kColumnZ);
    };
    if (answer.silver != 0) rewardLine(KVGlobals::silverIcon(10 * s), answer.silver, 0.5f * s);
    for (int nation = 1; nation <= 4; ++nation)
        if (answer.favour[nation] != 0)
            rewardLine(KVGlobals::nationFavourIcon(nation, 10 * s), answer.favour[nation], 0);
    if (answer.lodestones != 0) rewardLine(KVGlobals::lodestoneIcon(10 * s), answer.lodestones, 0.5f * s);

    // The plate sits 2 * s further left than the texts, and the shift is undone after it.
    point.x -= 2 * s;
    point.y -= 7 * s;
    plateCursor_ = point;
    // Without an id, or with one the player does not hold, brigade is null and the plate is still
    // added.
    const Brigade* brigade =
        answer.brigadeId ? PlayerStatLayer::sharedLayer()->getBrigadeWithID(answer.brigadeId) : nullptr;
    engine::Sprite* plate = KVGlobals::addBrigadeTemplateToLayer(this, point, kColumnZ, brigade, false, false, false,
                                                                 false, {255, 255, 255, 255});
    items_.push_back(plate);
    plates_.push_back(plate);
    // The id is kept and not the pointer, so a later renewal looks the brigade up again. Entry i
    // here belongs to plate i.
    brigadeIds_.push_back(answer.brigadeId);
    point.x += 2 * s;

    engine::Sprite* complete = engine::Sprite::create("header_btn.png");
    complete->setTag(kCompleteButtonTag);
    addNodeCenterForScroll(x0 + w / 2, complete, point, 3 * s, 0);
    complete->setPosition(complete->getPosition().x - 5 * s, complete->getPosition().y);
    engine::LabelTTF* caption = label(text("Contracts", "Complete"), 14 * s);
    // The caption is a child of the button, so it scrolls with it and needs no entry in items_.
    caption->setPosition(complete->getContentSize().width / 2, complete->getContentSize().height * 0.58f);
    complete->addChild(caption);

    scroller_.setBounds(H - 10 * s, 10 * s);
    // Comes after the last item was added, so the scroller is given the complete column.
    scroller_.setItems(items_);

    engine::NotificationCenter::getInstance()->addObserver(
        this, engine::callfuncO_selector(&ContractResultLayer::OnBrigadeSummaryClosed), kBrigadeSummaryClosed, nullptr);
    setTouchEnabled(true);
    setKeypadEnabled(true);
    return true;
}

// Replaces each plate by a new one showing the brigade's present state. items_, plates_ and the
// scroller all hold plain pointers to the plates, so all three have to be updated here.
void ContractResultLayer::updateAllBrigadeUnderlays() {
    PlayerStatLayer* sidebar = PlayerStatLayer::sharedLayer();
    std::vector<engine::Node*> renewed;
    for (std::size_t i = 0; i < plates_.size(); ++i) {
        engine::Node* old = plates_[i];
        const int id = i < brigadeIds_.size() ? brigadeIds_[i] : 0;
        // A brigade the player no longer holds renews to an empty plate.
        const Brigade* brigade = id ? sidebar->getBrigadeWithID(id) : nullptr;
        // The present position includes any scrolling. The template call works on a separate
        // cursor, and the new plate is then set to exactly this place.
        engine::Point at = old->getPosition();
        engine::Point cursor = at;
        engine::Sprite* plate = KVGlobals::addBrigadeTemplateToLayer(this, cursor, kColumnZ, brigade, false, false,
                                                                     false, false, {255, 255, 255, 255});
        plate->setPosition(at);
        // Swapping in place keeps the order of the column, and has to be done before old is
        // removed, or items_ would point to a node that is gone.
        std::replace(items_.begin(), items_.end(), old, static_cast<engine::Node*>(plate));
        // The gained XP appears only on a renewed plate, and only for the brigade that the reward
        // named; init adds no such label.
        if (brigade && id == brigadeXPTarget_) {
            engine::LabelTTF* xp = label(Localization::format("%+d XP", brigadeXP_), 10 * ui_);
            xp->setAnchorPoint({1, 0.5f});
            xp->setPosition(169 * ui_, 23.5f * ui_);
            xp->setColor({0, 255, 0});
            plate->addChild(xp, kColumnZ);
        }
        removeChild(old, true);
        renewed.push_back(plate);
    }
    plates_ = std::move(renewed);
    scroller_.setItems(items_);
}

void ContractResultLayer::OnBrigadeSummaryClosed(engine::Ref*) { updateAllBrigadeUnderlays(); }

void ContractResultLayer::glideTick(float) { scroller_.tick(); }

void ContractResultLayer::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

engine::Node* ContractResultLayer::buttonUnder(engine::Touch* touch) const {
    const engine::Point p = convertTouchToNodeSpace(touch);
    // Items are children of this layer, so their boxes are compared with the touch in its own
    // space. The first hit in column order wins, and callers still check the tag, as a plate or an
    // icon may be returned.
    for (engine::Node* item : items_)
        if (item->getTag() != 0 && item->boundingBox().containsPoint(p)) return item;
    return nullptr;
}

void ContractResultLayer::unhighlightAllButtons() { presses_.releaseAll(); }

bool ContractResultLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    // Touches beside the column are claimed as well, so with swallowing on they do not reach what
    // lies beneath, but they start no press.
    if (!touchArea_.containsPoint(convertTouchToNodeSpace(touch))) return true;
    if (presses_.touchBegan()) {
        engine::Node* button = buttonUnder(touch);
        if (button && button->getTag() == kCompleteButtonTag) presses_.press(button);
    }
    return true;
}

void ContractResultLayer::ccTouchMoved(engine::Touch* touch, engine::Event*) { presses_.touchMoved(touch); }

void ContractResultLayer::ccTouchEnded(engine::Touch* touch, engine::Event* event) {
    // The highlight is taken off first, because the layer may be gone after the removal below.
    unhighlightAllButtons();
    if (presses_.touchEnded()) {
        // The button is looked up again at the point of release, so a finger that has left it does
        // not close the layer.
        engine::Node* button = buttonUnder(touch);
        if (button && button->getTag() == kCompleteButtonTag) {
            removeFromParentAndCleanup(true);
            // Nothing of the layer may be used after the removal, which can destroy it, so the
            // cancel call is left out here.
            return;
        }
    }
    ccTouchCancelled(touch, event);
}

void ContractResultLayer::ccTouchCancelled(engine::Touch*, engine::Event*) { presses_.touchCancelled(); }

bool ContractResultLayer::keyBackClicked() {
    // Removes the layer as the complete button does. The removal may destroy it, and the return
    // after it touches no member.
    removeFromParentAndCleanup(true);
    return true;
}
