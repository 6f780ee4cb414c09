/*
 * Assembles a dialog in one pass and takes it down when a button is tapped. Each init form
 * prepares its content node, then buildFrame makes the backdrop, container and menu, the buttons
 * are made and measured, and finishLayout sizes the container and hangs it in the bubble.
 * makeButton ties an item to number 1 or 2, so a tap reaches button1Tapped or button2Tapped, which
 * run the stored callback and remove the box. The node pointers are not retained and rely on the
 * tree; the callback targets are retained until releaseCallbacks.
 */
#include "ui/MessageBox.h"

#include <algorithm>

#include "app/MusicManager.h"
#include "app/SettingsManager.h"
#include "engine/Director.h"
#include "engine/LabelTTF.h"
#include "engine/MenuItem.h"
#include "engine/TextureCache.h"
#include "ui/Bubble.h"
#include "ui/Create.h"
#include "ui/KVGlobals.h"
#include "ui/MenuWithPriority.h"
#include "ui/TouchCaptureLayerColor.h"

namespace {

constexpr const char* kTextButtonImage = "popup_btn_normal.png";
constexpr const char* kTextButtonSelectedImage = "popup_btn_normal_selected.png";
constexpr BubbleStyle kBubbleStyle = 5;
constexpr engine::Color3B kImageFormTextColour{80, 40, 0};

// A null button is accepted, so the second button of a one-button box can be tinted without a
// check. An image that is absent or has no colour interface fails the cast and is passed over.
void tintImages(engine::MenuItemSprite* button, const engine::Color3B& colour) {
    if (!button) return;
    for (engine::Node* image : {button->getNormalImage(), button->getSelectedImage(), button->getDisabledImage()})
        if (auto* rgba = dynamic_cast<engine::RGBAProtocol*>(image)) rgba->setColor(colour);
}

}  // namespace

MessageBox* MessageBox::create(const std::string& text, const std::string& button1Text,
                               const std::string& button2Text) {
    return createWith(new MessageBox(), [&](MessageBox* b) { return b->init(text, button1Text, button2Text); });
}

MessageBox* MessageBox::create(engine::Node* content, const std::string& button1Text, const std::string& button2Text) {
    return createWith(new MessageBox(), [&](MessageBox* b) { return b->init(content, button1Text, button2Text); });
}

MessageBox* MessageBox::createWithImage(const std::string& text, const std::string& button1Image,
                                        const std::string& button1SelectedImage, const std::string& button2Image,
                                        const std::string& button2SelectedImage) {
    return createWith(new MessageBox(), [&](MessageBox* b) {
        return b->initWithImage(text, button1Image, button1SelectedImage, button2Image, button2SelectedImage);
    });
}

MessageBox* MessageBox::createWithImage(engine::Node* content, const std::string& button1Image,
                                        const std::string& button1SelectedImage, const std::string& button2Image,
                                        const std::string& button2SelectedImage) {
    return createWith(new MessageBox(), [&](MessageBox* b) {
        return b->initWithImage(content, button1Image, button1SelectedImage, button2Image, button2SelectedImage);
    });
}

MessageBox::~MessageBox() {
    // Repeats the release in cleanup() for a box destroyed without it. The slots are nulled on
    // release, so a second pass finds nothing to let go.
    releaseCallbacks();
    removeAllChildrenWithCleanup(true);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
}

void MessageBox::cleanup() {
    // A target may hold the scene that holds the box.
    releaseCallbacks();
    Layer::cleanup();
}

// --- building ---

bool MessageBox::init(engine::Node* content, const std::string& button1Text, const std::string& button2Text) {
    prepareContent(content);
    return internalInit(content, button1Text, button2Text);
}

bool MessageBox::init(const std::string& text, const std::string& button1Text, const std::string& button2Text) {
    // Read here although buildFrame reads it again: makeTextContent runs before internalInit is
    // entered, and would otherwise size the label with the initial scale of 1.
    uiScale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    return internalInit(makeTextContent(text, false), button1Text, button2Text);
}

bool MessageBox::initWithImage(engine::Node* content, const std::string& button1Image,
                               const std::string& button1SelectedImage, const std::string& button2Image,
                               const std::string& button2SelectedImage) {
    prepareContent(content);
    return internalInitWithImage(content, button1Image, button1SelectedImage, button2Image, button2SelectedImage);
}

bool MessageBox::initWithImage(const std::string& text, const std::string& button1Image,
                               const std::string& button1SelectedImage, const std::string& button2Image,
                               const std::string& button2SelectedImage) {
    // The label is built before buildFrame runs, so it needs the scale already.
    uiScale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();
    return internalInitWithImage(makeTextContent(text, true), button1Image, button1SelectedImage, button2Image,
                                 button2SelectedImage);
}

engine::Node* MessageBox::makeTextContent(const std::string& text, bool tinted) {
    std::string lines = text;
    KVGlobals::replaceSlashNWithNewLines(lines);
    const float s = uiScale_;
    // A height of 0 lets the label grow with its text, and the layout measures it afterwards. At a
    // UI scale of 2 the font size is 32 and lines wrap at 400.
    engine::LabelTTF* label =
        engine::LabelTTF::create(lines, kFont, 16 * s, engine::Size(200 * s, 0), engine::kTextAlignmentCenter);
    label->setAnchorPoint({0.5f, 0});
    if (tinted) label->setColor(kImageFormTextColour);
    return label;
}

void MessageBox::prepareContent(engine::Node* content) {
    // A caller's node is laid out like the text label.
    if (!content) return;
    content->setAnchorPoint({0.5f, 0});
    // Layers ignore their anchor by default and would be placed by the lower left corner, which
    // puts them off centre when finishLayout sets the position.
    content->ignoreAnchorPointForPosition(false);
    content->setPosition(0, 0);
}

// Attaches only the backdrop. container_ and menu_ stay outside the tree until finishLayout, so an
// init that succeeds here has to go on to that step.
bool MessageBox::buildFrame() {
    if (!Layer::init()) return false;
    releaseCallbacks();
    uiScale_ = SettingsManager::sharedInstance()->getDeviceBasedUIScale();

    TouchCaptureLayerColor* backdrop = TouchCaptureLayerColor::create();
    backdrop->setVisible(false);
    backdrop->setOpacity(0);
    // Lower numbers are served first: at -200000 the backdrop gets only the touches that the menu
    // at -200001 did not claim.
    backdrop->setHandlerPriority(kBackdropTouchPriority);
    addChild(backdrop, kBackdropZOrder);

    container_ = engine::Layer::create();
    menu_ = MenuWithPriority::create(kButtonTouchPriority);
    // Puts the menu's origin on the container's lower left corner, so button positions and the
    // content's position share one coordinate space.
    menu_->setPosition(0, 0);
    menu_->setAnchorPoint({0, 0});
    menu_->ignoreAnchorPointForPosition(false);
    return true;
}

engine::MenuItemSprite* MessageBox::makeButton(const std::string& image, const std::string& selectedImage, int button) {
    // The handler captures the button's number, not the item, so a replacement made with the same
    // number runs the same callback.
    engine::MenuItemImage* item = engine::MenuItemImage::create(image, selectedImage);
    // Not the item's retained target: the box owns the item.
    item->setCallback([this, button](engine::MenuItem*) {
        if (button == 1) button1Tapped();
        else button2Tapped();
    });
    item->setAnchorPoint({0.5f, 0});
    menu_->addChild(item);
    return item;
}

void MessageBox::placeLabel(engine::MenuItemSprite* button, engine::Node* label) {
    const engine::Size size = button->getContentSize();
    // The centre of the button, raised by one scaled unit: a 100 by 40 button at scale 2 puts the
    // label at (50, 22). As a child, the label moves with the button.
    label->setPosition(size.width / 2, size.height / 2 + uiScale_);
    button->addChild(label);
}

bool MessageBox::internalInit(engine::Node* content, const std::string& button1Text, const std::string& button2Text) {
    if (!buildFrame()) return false;
    const float s = uiScale_;
    // The label comes back through the reference, so button1Label_ or button2Label_ is filled
    // along with the button and can be replaced later.
    const auto textButton = [&](const std::string& text, int button, engine::Node*& label) {
        engine::MenuItemSprite* item = makeButton(kTextButtonImage, kTextButtonSelectedImage, button);
        label = engine::LabelTTF::create(text, kFont, 14 * s);
        placeLabel(item, label);
        return item;
    };
    button1_ = textButton(button1Text, 1, button1Label_);
    const engine::Size b1 = button1_->getContentSize();
    // Without content the size is zero, and the box is measured from its buttons alone.
    const engine::Size c = content ? content->getContentSize() : engine::Size();
    // The 30 is split into 10 below the button, 12 between button and content and 8 above. At
    // scale 1, a button 40 high and content 100 high give 170: the button spans 10 to 50 and the
    // content 62 to 162.
    const float height = b1.height + c.height + 30 * s;
    if (button2Text.empty()) {
        // Leaves 10 scaled units on each side of the wider part: a 120 wide button under 200 wide
        // content gives 220, with both centred at 110.
        const float width = std::max(b1.width, c.width) + 20 * s;
        button1_->setPosition(width / 2, 10 * s);
        finishLayout(content, width, height);
        return true;
    }
    button2_ = textButton(button2Text, 2, button2Label_);
    const float w2 = button2_->getContentSize().width;
    const float inner = b1.width + w2 < c.width ? c.width : b1.width + w2;
    const float width = inner + 60 * s;
    // Positions are bottom centres. At scale 1, two 100 wide buttons over 150 wide content give an
    // inner width of 200 and a width of 260; the centres fall at 70 and 190, so the buttons span
    // 20 to 120 and 140 to 240.
    button1_->setPosition(width / 2 - b1.width / 2 - 10 * s, 10 * s);
    button2_->setPosition(width / 2 + w2 / 2 + 10 * s, 10 * s);
    finishLayout(content, width, height);
    return true;
}

bool MessageBox::internalInitWithImage(engine::Node* content, const std::string& button1Image,
                                       const std::string& button1SelectedImage, const std::string& button2Image,
                                       const std::string& button2SelectedImage) {
    if (!buildFrame()) return false;
    const float s = uiScale_;
    button1_ = makeButton(button1Image, button1SelectedImage, 1);
    const engine::Size b1 = button1_->getContentSize();
    const engine::Size c = content ? content->getContentSize() : engine::Size();
    // Split as in internalInit; finishLayout places the content by the same 22 units above the
    // button's height.
    const float height = b1.height + c.height + 30 * s;
    if (button2Image.empty()) {
        const float width = std::max(b1.width, c.width) + 20 * s;
        button1_->setPosition(width / 2, 10 * s);
        finishLayout(content, width, height);
        return true;
    }
    button2_ = makeButton(button2Image, button2SelectedImage, 2);
    const float w2 = button2_->getContentSize().width;
    const float inner = b1.width + w2 < c.width ? c.width : b1.width + w2;
    const float width = inner + 60 * s;
    // The pair, 10 points apart, centred in the container.
    button1_->setAnchorPoint({1, 0});
    // The anchors now sit on the facing edges, and half the width difference shifts the gap so
    // that unequal buttons stay centred as a pair. At scale 1, widths 120 and 80 with narrow
    // content give a width of 260: the edges fall at 145 and 155, the pair spans 25 to 235, and 25
    // is left on both sides.
    button1_->setPosition((b1.width - w2) / 2 + width / 2 - 5 * s, 10 * s);
    button2_->setAnchorPoint({0, 0});
    button2_->setPosition((b1.width - w2) / 2 + width / 2 + 5 * s, 10 * s);
    finishLayout(content, width, height);
    return true;
}

// Runs last in both forms, because it reads the height of button1_ and needs the final width and
// height. A null content leaves just the menu in the container.
void MessageBox::finishLayout(engine::Node* content, float width, float height) {
    content_ = content;
    if (content) {
        content->setPosition(width / 2, button1_->getContentSize().height + 22 * uiScale_);
        container_->addChild(content);
    }
    container_->setContentSize({width, height});
    container_->addChild(menu_);

    Bubble* bubble = Bubble::create(kBubbleStyle, kBubbleStyle, BubbleCorner(0), container_);
    const engine::Size win = engine::Director::sharedDirector()->getWinSize();
    bubble->setPosition(win.width / 2, win.height / 2);
    addChild(bubble, kBubbleZOrder);
    bubble_ = bubble;
}

// --- wiring ---

void MessageBox::setCallback(Callback& slot, engine::Ref* target, engine::SEL_CallFuncO selector) {
    // Target and selector are stored together and call() needs both. With either one null the
    // button still closes the box, but calls nothing.
    engine::assignRetained(slot.target, target);
    slot.selector = selector;
}

// Shared by buildFrame, cleanup and the destructor, so it has to accept slots that are already
// empty. A tap after it finds no callback.
void MessageBox::releaseCallbacks() {
    engine::releaseAndNull(button1Callback_.target);
    engine::releaseAndNull(button2Callback_.target);
    button1Callback_.selector = nullptr;
    button2Callback_.selector = nullptr;
}

void MessageBox::setButton1Callback(engine::Ref* target, engine::SEL_CallFuncO callback) {
    setCallback(button1Callback_, target, callback);
}

void MessageBox::setButton2Callback(engine::Ref* target, engine::SEL_CallFuncO callback) {
    setCallback(button2Callback_, target, callback);
}

void MessageBox::setKeyBackButton(int button) {
    // There is no menu until buildFrame has run.
    if (!menu_) return;
    switch (button) {
        case 0: menu_->setKeyBackMenuItem(nullptr); break;
        case 1: menu_->setKeyBackMenuItem(button1_); break;
        // In a one-button box button2_ is null, so this turns the back key off just as 0 does.
        case 2: menu_->setKeyBackMenuItem(button2_); break;
        default: break;
    }
}

// The slot follows the label on the button. A null label leaves the button blank and the slot
// null, and a later call can fill it again.
void MessageBox::replaceLabel(engine::MenuItemSprite* button, engine::Node*& slot, engine::Node* label) {
    if (!button) return;
    if (slot) button->removeChild(slot, true);
    slot = label;
    if (label) placeLabel(button, label);
}

void MessageBox::setButton1Label(engine::Node* label) { replaceLabel(button1_, button1Label_, label); }

void MessageBox::setButton2Label(engine::Node* label) { replaceLabel(button2_, button2Label_, label); }

void MessageBox::tintButton1(const engine::Color3B& colour) { tintImages(button1_, colour); }

void MessageBox::tintButton2(const engine::Color3B& colour) { tintImages(button2_, colour); }

void MessageBox::updateButtonsForLoginFailure() {
    // Only a two-button box can be switched; a one-button box stays as it is.
    if (!menu_ || !button1_ || !button2_) return;
    const float s = uiScale_;
    // Read before the swap, while it can still be matched against the old buttons.
    engine::MenuItem* backItem = menu_->getKeyBackMenuItem();
    // The old buttons are held through the swap: removing them from the menu drops its hold, yet
    // they are compared with backItem afterwards.
    engine::RefPtr<engine::MenuItemSprite> old1(button1_);
    engine::RefPtr<engine::MenuItemSprite> old2(button2_);

    engine::MenuItemSprite* new1 = makeButton("popup_btn_password.png", "popup_btn_password_selected.png", 1);
    engine::MenuItemSprite* new2 = makeButton("popup_btn_okay.png", "popup_btn_okay_selected.png", 2);
    const float oldWidth1 = old1->getContentSize().width;
    const float oldWidth2 = old2->getContentSize().width;
    const float newWidth1 = new1->getContentSize().width;
    const float newWidth2 = new2->getContentSize().width;
    // With the old buttons anchored at the bottom centre, as internalInit leaves them, half the
    // width change keeps each outer edge in place and the 10 then moves it outwards. At scale 1,
    // an old first button 100 wide at x 70 and a new one 120 wide give 70 + 10 - 10 = 70, so the
    // left edge goes from 20 to 10.
    new1->setPosition(old1->getPositionX() + (newWidth1 - oldWidth1) / 2 - 10 * s, old1->getPositionY());
    new2->setPosition(old2->getPositionX() + (oldWidth2 - newWidth2) / 2 + 10 * s, old2->getPositionY());

    // The label is held while it has no parent, and removed without cleanup because it goes on
    // living under the new button. The label members stay valid, and placeLabel centres it for the
    // new size.
    const auto moveLabel = [&](engine::MenuItemSprite* from, engine::MenuItemSprite* to, engine::Node* label) {
        if (!label) return;
        engine::RefPtr<engine::Node> keep(label);
        from->removeChild(label, false);
        placeLabel(to, label);
    };
    moveLabel(old1.get(), new1, button1Label_);
    moveLabel(old2.get(), new2, button2Label_);
    menu_->removeChild(old1.get(), true);
    menu_->removeChild(old2.get(), true);
    button1_ = new1;
    button2_ = new2;
    // The menu retains its back item, so it must be pointed at the replacement, or the key would
    // press a button no longer shown. If no back item was set, neither test matches and the key
    // stays off.
    if (backItem == old1.get()) menu_->setKeyBackMenuItem(new1);
    else if (backItem == old2.get()) menu_->setKeyBackMenuItem(new2);
}

// --- taps ---

void MessageBox::call(const Callback& callback, MessageBox* box) {
    // A button without a complete callback is allowed; the box then just closes.
    if (!callback.target || !callback.selector) return;
    (callback.target->*callback.selector)(box);
}

void MessageBox::button1Tapped() {
    // The callback may end the screen or the scene that holds the box.
    engine::RefPtr<MessageBox> keep(this);
    // Copied and held because the callback may take the box off the stage, and cleanup() then
    // empties the slot and releases the target while its method is still running.
    const Callback callback = button1Callback_;
    engine::RefPtr<engine::Ref> keepTarget(callback.target);
    call(callback, this);
    MusicManager::sharedInstance()->playSoundEffect(kButton1Sound);
    removeFromParentAndCleanup(true);
}

void MessageBox::button2Tapped() {
    engine::RefPtr<MessageBox> keep(this);
    const Callback callback = button2Callback_;
    engine::RefPtr<engine::Ref> keepTarget(callback.target);
    // The click comes before the callback here, and after it in button1Tapped. In both, the box is
    // removed last, so the callback receives it before this removal.
    MusicManager::sharedInstance()->playSoundEffect(kButton2Sound);
    call(callback, this);
    removeFromParentAndCleanup(true);
}
