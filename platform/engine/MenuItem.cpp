/*
 * Implements the items a menu selects and activates: a plain one, one that zooms a label, one that
 * switches between pictures, and one that makes those pictures from files or sprite frames. The
 * base class holds the target and the enabled and selected flags, and its activate runs the
 * handlers. The label and sprite items add their effects around the base calls to selected,
 * unselected and setEnabled. They also take their content size from what they show, and that size
 * is the area a menu tests for touches.
 */
#include "MenuItem.h"

#include <cstdio>

#include "IntervalActions.h"
#include "LabelTTF.h"
#include "Platform.h"
#include "Sprite.h"

namespace engine {

// --- MenuItem ---

MenuItem* MenuItem::create() { return create(nullptr, nullptr); }

MenuItem* MenuItem::create(Ref* target, SEL_MenuHandler selector) {
    auto* item = new MenuItem();
    // initWithTarget always returns true, so there is no failure branch here.
    item->initWithTarget(target, selector);
    item->autorelease();
    return item;
}

MenuItem::~MenuItem() { releaseAndNull(target_); }

bool MenuItem::initWithTarget(Ref* target, SEL_MenuHandler selector) {
    setAnchorPoint({0.5f, 0.5f});
    setTarget(target, selector);
    enabled_ = true;
    selected_ = false;
    return true;
}

void MenuItem::setTarget(Ref* target, SEL_MenuHandler selector) {
    // The item retains its target. A target that in turn retains the item forms a cycle, which
    // lasts until one side lets go, for instance through setTarget with null.
    assignRetained(target_, target);
    selector_ = selector;
}

void MenuItem::activate() {
    if (!enabled_) return;
    RefPtr<MenuItem> keep(this);  // a handler may remove the item
    // If both a selector and a callback are set, both run, the selector first. Each gets this item
    // as its argument.
    if (target_ && selector_) (target_->*selector_)(this);
    if (callback_) callback_(this);
}

// Worked out in the parent's coordinates from the unscaled size: an item of 100 by 40 at (50, 20)
// with anchor (0.5, 0.5) gives the origin (0, 0). Scale and rotation are not counted.
Rect MenuItem::rect() const {
    const Size& size = getContentSize();
    const Point& anchor = getAnchorPoint();
    return {getPosition().x - size.width * anchor.x, getPosition().y - size.height * anchor.y, size.width, size.height};
}

std::string MenuItem::describe() const {
    std::string line = Node::describe();
    if (!enabled_) line += " disabled";
    if (selected_) line += " selected";
    return line;
}

// --- MenuItemLabel ---

MenuItemLabel* MenuItemLabel::create(Node* label) { return create(label, nullptr, nullptr); }

MenuItemLabel* MenuItemLabel::create(Node* label, Ref* target, SEL_MenuHandler selector) {
    auto* item = new MenuItemLabel();
    if (item->initWithLabel(label, target, selector)) return static_cast<MenuItemLabel*>(item->autorelease());
    delete item;
    return nullptr;
}

bool MenuItemLabel::initWithLabel(Node* label, Ref* target, SEL_MenuHandler selector) {
    initWithTarget(target, selector);
    originalScale_ = 1;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    setLabel(label);
    return true;
}

void MenuItemLabel::setLabel(Node* label) {
    // The old label leaves the tree before the new one enters, so the item holds one label at a
    // time. Null leaves the item without a label and with size zero.
    if (label_) removeChild(label_, true);
    label_ = label;
    if (!label) {
        setContentSize(Size());
        return;
    }
    // With anchor and position both at the origin, an unscaled label covers exactly the item's
    // rectangle, whose size is copied from it below.
    label->setAnchorPoint({0, 0});
    label->setPosition(Point());
    addChild(label);
    setContentSize(label->getContentSize());
}

void MenuItemLabel::setString(const std::string& text) {
    // Only a LabelTTF can take new text; with another kind of label, or none, the call does
    // nothing.
    auto* label = dynamic_cast<LabelTTF*>(label_);
    if (!label) return;
    label->setString(text);
    // The text changes the label's size, and without this copy touches would still be tested
    // against the old rectangle.
    setContentSize(label->getContentSize());
}

void MenuItemLabel::activate() {
    if (!enabled_) return;
    // The zoom must stop before the scale is set, or its next step would overwrite it. The handler
    // then finds the item at its resting size.
    stopActionByTag(kZoomActionTag);
    setScale(originalScale_);
    MenuItem::activate();
}

void MenuItemLabel::selected() {
    if (!enabled_) return;
    MenuItem::selected();
    // A zoom still running means the present scale is only part of the way, so the stored one is
    // kept. With a resting scale of 1, a press at 1.1 during the shrink aims for 1.2 again;
    // reading the scale anew would aim for 1.32.
    if (Action* zoom = getActionByTag(kZoomActionTag)) stopAction(zoom);
    else originalScale_ = getScale();
    Action* zoom = ScaleTo::create(0.1f, originalScale_ * 1.2f);
    zoom->setTag(kZoomActionTag);
    runAction(zoom);
}

void MenuItemLabel::unselected() {
    if (!enabled_) return;
    MenuItem::unselected();
    stopActionByTag(kZoomActionTag);
    // Shrinks from whatever scale the stopped zoom had reached. The shared tag lets selected and
    // activate find this action later.
    Action* zoom = ScaleTo::create(0.1f, originalScale_);
    zoom->setTag(kZoomActionTag);
    runAction(zoom);
}

void MenuItemLabel::setEnabled(bool enabled) {
    // Only a real change swaps colours. Disabling twice would otherwise save the disabled colour
    // as the backup, and enabling could not bring the first one back.
    if (enabled_ != enabled) {
        auto* rgba = dynamic_cast<RGBAProtocol*>(label_);
        if (rgba && !enabled) {
            colorBackup_ = rgba->getColor();
            rgba->setColor(disabledColor_);
        } else if (rgba) {
            rgba->setColor(colorBackup_);
        }
    }
    MenuItem::setEnabled(enabled);
}

// --- MenuItemSprite ---

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled) {
    return create(normal, selected, disabled, nullptr, nullptr);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Ref* target, SEL_MenuHandler selector) {
    return create(normal, selected, nullptr, target, selector);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, Ref* target,
                                       SEL_MenuHandler selector) {
    auto* item = new MenuItemSprite();
    if (item->initWithNormalSprite(normal, selected, disabled, target, selector))
        return static_cast<MenuItemSprite*>(item->autorelease());
    delete item;
    return nullptr;
}

bool MenuItemSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled, Ref* target,
                                          SEL_MenuHandler selector) {
    // Comes first because the image setters decide visibility from the flags it sets.
    initWithTarget(target, selector);
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// Puts a picture into one of the three slots, or empties it when image is null. slot refers to the
// member itself, so assigning it changes the item. The new picture is added before the old one is
// removed.
void MenuItemSprite::replaceImage(Node*& slot, Node* image, int tag) {
    if (image == slot) return;
    if (image) {
        // A node has one parent at a time, so a picture already in a tree, even in another slot of
        // this item, is refused before anything changes.
        if (image->getParent()) {
            platform::log(platform::LogLevel::Error, "MenuItemSprite", "the picture already has a parent");
            return;
        }
        image->setAnchorPoint({0, 0});
        addChild(image, 0, tag);
    }
    if (slot) removeChild(slot, true);
    slot = image;
    updateImagesVisibility();
}

void MenuItemSprite::setNormalImage(Node* image) {
    replaceImage(normal_, image, kNormalTag);
    // Reads the size from the slot, not from the argument, because a refused picture leaves the
    // old one in place.
    setContentSize(normal_ ? normal_->getContentSize() : Size());
}

void MenuItemSprite::setSelectedImage(Node* image) { replaceImage(selectedImage_, image, kSelectedTag); }

void MenuItemSprite::setDisabledImage(Node* image) { replaceImage(disabled_, image, kDisabledTag); }

void MenuItemSprite::updateImagesVisibility() {
    // At most one of these two holds, since they need opposite values of enabled_. When the
    // picture for a state is absent, the normal one stays visible: a disabled item without a
    // disabled picture looks like an enabled, unselected one.
    bool showDisabled = !enabled_ && disabled_;
    bool showSelected = enabled_ && selected_ && selectedImage_;
    if (normal_) normal_->setVisible(!showDisabled && !showSelected);
    if (selectedImage_) selectedImage_->setVisible(showSelected);
    if (disabled_) disabled_->setVisible(showDisabled);
}

void MenuItemSprite::selected() {
    // The base call goes first, so that the pictures follow the flags as it leaves them.
    MenuItem::selected();
    updateImagesVisibility();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

// --- MenuItemImage ---

MenuItemImage* MenuItemImage::create() { return create("", "", "", nullptr, nullptr); }

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected) {
    return create(normal, selected, "", nullptr, nullptr);
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled) {
    return create(normal, selected, disabled, nullptr, nullptr);
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected, Ref* target,
                                     SEL_MenuHandler selector) {
    return create(normal, selected, "", target, selector);
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, Ref* target, SEL_MenuHandler selector) {
    auto* item = new MenuItemImage();
    if (item->initWithNormalImage(normal, selected, disabled, target, selector))
        return static_cast<MenuItemImage*>(item->autorelease());
    delete item;
    return nullptr;
}

bool MenuItemImage::initWithNormalImage(const std::string& normal, const std::string& selected,
                                        const std::string& disabled, Ref* target, SEL_MenuHandler selector) {
    // An empty name means no picture and attempts no load. The slot then stays empty, and
    // updateImagesVisibility falls back to the normal picture.
    auto sprite = [](const std::string& file) -> Node* { return file.empty() ? nullptr : Sprite::create(file); };
    return initWithNormalSprite(sprite(normal), sprite(selected), sprite(disabled), target, selector);
}

// A newly made sprite has no parent, so replaceImage does not refuse it. Of the three frame
// setters this one also changes the content size, through setNormalImage.
void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame) { setNormalImage(Sprite::createWithSpriteFrame(frame)); }

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame) {
    setSelectedImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame) {
    setDisabledImage(Sprite::createWithSpriteFrame(frame));
}

}  // namespace engine
