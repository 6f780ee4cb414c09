/*
 * Keeps a control's enabled, selected and highlighted flags and reduces them to one state; each
 * setter ends in needsLayout, the hook through which a subclass shows it.
 */
#include "Control.h"

#include "Touch.h"

namespace engine {

bool Control::init() {
    if (!Layer::init()) return false;
    enabled_ = true;
    selected_ = highlighted_ = false;
    return true;
}

void Control::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) highlighted_ = false;
    needsLayout();
}

void Control::setSelected(bool selected) {
    selected_ = selected;
    needsLayout();
}

void Control::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    needsLayout();
}

ControlState Control::getState() const {
    if (!enabled_) return kControlStateDisabled;
    if (highlighted_) return kControlStateHighlighted;
    if (selected_) return kControlStateSelected;
    return kControlStateNormal;
}

bool Control::isTouchInside(Touch* touch) const {
    Node* parent = getParent();
    // The bounding box is measured in the parent's space, so the touch is converted to that space
    // first; without a parent the location is used as it is.
    Point p = parent ? parent->convertToNodeSpace(touch->getLocation()) : touch->getLocation();
    return boundingBox().containsPoint(p);
}

bool Control::hasVisibleParents() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

}  // namespace engine
