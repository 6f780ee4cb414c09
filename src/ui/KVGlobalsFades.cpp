// Fades and recolouring of whole node trees.
#include "engine/Control.h"
#include "engine/EditBox.h"
#include "engine/IntervalActions.h"
#include "engine/Menu.h"
#include "engine/MenuItem.h"
#include "engine/Scale9Sprite.h"
#include "ui/KVGlobals.h"

namespace {

using engine::Node;
using engine::RGBAProtocol;

// The node's colour and opacity when a tree-wide fade or tint may touch them.
// Menus and their items, nine-slice frames and controls keep their own
// (their parts fade on their own); a text-entry box is faded with the rest.
RGBAProtocol* eligible(Node* node) {
    auto* rgba = dynamic_cast<RGBAProtocol*>(node);
    if (!rgba || dynamic_cast<engine::EditBox*>(node)) return rgba;
    if (dynamic_cast<engine::Menu*>(node) || dynamic_cast<engine::MenuItem*>(node) ||
        dynamic_cast<engine::Scale9Sprite*>(node) || dynamic_cast<engine::Control*>(node))
        return nullptr;
    return rgba;
}

template <class Visit>
void forEachEligible(Node* node, const Visit& visit) {
    if (!node) return;
    if (RGBAProtocol* rgba = eligible(node)) visit(node, *rgba);
    for (Node* child : node->getChildren()) {
        if (!child) break;
        forEachEligible(child, visit);
    }
}

void runFade(Node* node, float time, std::uint8_t opacity) {
    engine::Action* fade = engine::FadeTo::create(time, opacity);
    fade->setTag(KVGlobals::kFadeActionTag);
    node->runAction(fade);
}

}  // namespace

void KVGlobals::fadeInRecurse(Node* node, float time) {
    forEachEligible(node, [time](Node* n, RGBAProtocol& rgba) {
        n->stopActionByTag(kFadeActionTag);
        if (time <= 0) return;
        const std::uint8_t target = rgba.getOpacity();
        rgba.setOpacity(0);
        runFade(n, time, target);
    });
}

void KVGlobals::fadeOutRecurse(Node* node, float time) { fadeToRecurse(node, time, 0); }

void KVGlobals::fadeToRecurse(Node* node, float time, std::uint8_t opacity) {
    forEachEligible(node, [time, opacity](Node* n, RGBAProtocol& rgba) {
        n->stopActionByTag(kFadeActionTag);
        if (time > 0) runFade(n, time, opacity);
        else rgba.setOpacity(opacity);
    });
}

void KVGlobals::fadeStopRecurse(Node* node) {
    forEachEligible(node, [](Node* n, RGBAProtocol&) { n->stopActionByTag(kFadeActionTag); });
}

void KVGlobals::setColorRecurse(Node* node, const engine::Color3B& colour) {
    forEachEligible(node, [&colour](Node*, RGBAProtocol& rgba) { rgba.setColor(colour); });
}
