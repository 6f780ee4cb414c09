/*
 * Lays out a contract's name, picture and description once, from top to bottom, in a panel that
 * stays still. initWithClippingSize carries one running point through the column, and
 * addNodeCenterForScroll hangs each node from it and lowers it for the next, so the order of those
 * calls is the order on screen. When no picture can be shown, a grey box with the image name takes
 * its place in the column and pictureMissing_ records it.
 */
#include "campaign/ContractInfoLayer.h"

#include "app/SettingsManager.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/LabelTTF.h"
#include "engine/Sprite.h"
#include "engine/TouchDispatcher.h"
#include "profile/Contract.h"
#include "ui/Create.h"
#include "ui/KVGlobals.h"

namespace {

constexpr const char* kFont = "nextel.ttf";

// The picture, or null when the name is not a bare file name or the file
// does not load; the missing-file alert stays quiet for the attempt.
engine::Sprite* pictureOf(const std::string& name) {
    if (name.empty()) return nullptr;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // The alert setting is saved and put back as it was, so a caller that had already silenced it
    // keeps it silenced.
    const bool notify = files->isPopupNotify();
    files->setPopupNotify(false);
    engine::Sprite* sprite = engine::Sprite::create(name);
    files->setPopupNotify(notify);
    // A sprite without an area counts as missing too, so the caller shows the box rather than an
    // empty gap.
    if (!sprite || sprite->getContentSize().width <= 0 || sprite->getContentSize().height <= 0) return nullptr;
    return sprite;
}

}  // namespace

ContractInfoLayer* ContractInfoLayer::create(const engine::Size& size, const Contract& contract) {
    return createWith(new ContractInfoLayer(),
                      [&](ContractInfoLayer* layer) { return layer->initWithClippingSize(size, contract); });
}

ContractInfoLayer::~ContractInfoLayer() { removeAllChildrenWithCleanup(true); }

bool ContractInfoLayer::initWithClippingSize(const engine::Size& size, const Contract& contract) {
    if (!ClippingLayer::initWithClippingSize(size)) return false;
    ui_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    contractId_ = contract.id;
    content_.reserve(10);
    const float w = size.width;
    const float h = size.height;
    const float textWidth = w - 10 * ui_;
    // This sprite is made only to measure the bar and is never added. With h at 320 and a bar 40
    // high, the column starts at y = 260.
    const float barHeight = engine::Sprite::create("TopBarBG.png")->getContentSize().height;
    engine::Point point{w / 2, h - barHeight - 20};

    engine::LabelTTF* name =
        engine::LabelTTF::create(contract.name, kFont, 18 * ui_, {textWidth, 0}, engine::kTextAlignmentCenter);
    name->setTag(0);
    // The outline is centred on the label and added as its child at z -1, so it is drawn behind
    // the text and moves with it.
    engine::Sprite* outline = KVGlobals::createStroke(name, 2 * ui_, {0, 0, 0});
    outline->setAnchorPoint({0.5f, 0.5f});
    outline->setPosition(name->getContentSize().width / 2, name->getContentSize().height / 2);
    name->addChild(outline, -1);
    addNodeCenterForScroll(name, point, 0, 0);

    // Only a bare file name is looked up: the name comes from the server.
    const std::string file = contract.getImageFileName();
    engine::Node* picture = pictureOf(file);
    if (!picture) {
        pictureMissing_ = true;
        auto* box =
            engine::LayerColor::create({64, 64, 64, 255}, kMissingPictureWidth * ui_, kMissingPictureHeight * ui_);
        engine::LabelTTF* label = engine::LabelTTF::create(contract.image, kFont, 14 * ui_);
        label->setPosition(box->getContentSize().width / 2, box->getContentSize().height / 2);
        box->addChild(label);
        // A colour layer ignores its anchor by default. addNodeCenterForScroll relies on the
        // anchor at top centre, and without this the box would sit with its lower left corner on
        // the running point.
        box->ignoreAnchorPointForPosition(false);
        picture = box;
    }
    picture->setTag(0);
    addNodeCenterForScroll(picture, point, 5 * ui_, 5 * ui_);

    engine::LabelTTF* description =
        engine::LabelTTF::create(contract.description, kFont, 13 * ui_, {textWidth, 0}, engine::kTextAlignmentCenter);
    description->setColor({80, 40, 0});
    description->setTag(0);
    addNodeCenterForScroll(description, point, 0, 0);

    setTouchEnabled(true);
    return true;
}

// The height is multiplied by the node's scale because the content size leaves the scale out. From
// y = 260 with both gaps 5, a node 70 high at scale 1 gets its top at 255 and leaves the point at
// 180. content_ holds plain pointers; addChild is what keeps the nodes alive.
void ContractInfoLayer::addNodeCenterForScroll(engine::Node* node, engine::Point& point, float gapBefore,
                                               float gapAfter) {
    point.y -= gapBefore;
    node->setAnchorPoint({0.5f, 1});
    node->setPosition(point);
    content_.push_back(node);
    addChild(node, 15);
    point.y -= node->getContentSize().height * node->getScaleY() + gapAfter;
}

void ContractInfoLayer::registerWithTouchDispatcher() {
    engine::Director::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

// Refusing the touch lets it go on to other delegates, since swallowing applies only to claimed
// touches. It also means the empty move and end handlers are not reached.
bool ContractInfoLayer::ccTouchBegan(engine::Touch*, engine::Event*) { return false; }
