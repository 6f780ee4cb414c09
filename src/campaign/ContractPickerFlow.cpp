/*
 * Switches the campaign bubble between the contract's description and a brigade or division
 * picker, and opens the division editor over the map. A bubble switch runs in three steps: the old
 * content fades out with input turned off, a midFade step puts in the new content, and an endFade
 * step turns the menus on again. The editor comes and goes behind the map's fade layer in the same
 * manner. The bubble, its state and the fade layer belong to map_, while only editor_ is kept
 * here. The delayed steps capture this, so the flow has to outlive the actions that run them.
 */
#include "campaign/ContractPickerFlow.h"

#include "campaign/ContractBrigadeSelectLayer.h"
#include "campaign/ContractDivisionSelectLayer.h"
#include "campaign/ContractInfoLayer.h"
#include "campaign/ContractsLayer.h"
#include "campaign/ManageDivisionsEditLayer.h"
#include "engine/Actions.h"
#include "engine/Menu.h"
#include "engine/MenuItem.h"
#include "engine/Platform.h"
#include "profile/Contract.h"
#include "ui/Bubble.h"
#include "ui/KVGlobals.h"
#include "ui/TouchCaptureLayerColor.h"

namespace {

// Used for the fades and for the delays that wait for them, so that a middle step starts as its
// fade ends.
constexpr float kFadeSeconds = ContractsLayer::kPickerFadeSeconds;
constexpr float kEditorFadeSeconds = ContractsLayer::kEditorFadeSeconds;

// The editor calls its parent from its own member functions: it goes when
// the frame's pool drains.
void removeEditor(ManageDivisionsEditLayer*& editor) {
    // The caller's pointer is cleared first, so a second call finds null and does nothing. With
    // only the map holding the editor, its count goes from 1 to 2 by retain, back to 1 by the
    // removal, and to 0 when the pool drains.
    ManageDivisionsEditLayer* gone = editor;
    editor = nullptr;
    if (!gone) return;
    gone->retain();
    gone->removeFromParentAndCleanup(true);
    gone->autorelease();
}

}  // namespace

// Switches the menus as a whole and leaves their items alone, so an accept button disabled on its
// own stays disabled when its menu comes back. A tag without a menu is passed over.
void ContractPickerFlow::setBubbleMenusEnabled(bool enabled) {
    for (int tag : {ContractsLayer::kAcceptMenuTag, ContractsLayer::kCancelMenuTag})
        if (auto* menu = dynamic_cast<engine::Menu*>(map_.getChildByTag(tag))) menu->setEnabled(enabled);
}

void ContractPickerFlow::swapBubbleContent(engine::Node* content, int state, void (ContractPickerFlow::*then)()) {
    map_.bubble_->setCenterNode(content);
    KVGlobals::fadeInRecurse(content, kFadeSeconds);
    // The state changes together with the content, before the fade in has finished; the step in
    // then follows after the fade. The bubble runs the delay, so removing the bubble with cleanup
    // drops that step as well.
    map_.bubbleState_ = state;
    map_.bubble_->runAction(engine::Sequence::create(
        engine::DelayTime::create(kFadeSeconds), engine::CallFunc::create([this, then] { (this->*then)(); }), nullptr));
}

int ContractPickerFlow::pick() const {
    // The answer depends on what the bubble holds and not on bubbleState_. A description, an empty
    // bubble or no bubble at all fails both casts and gives -1.
    engine::Node* content = map_.bubble_ ? map_.bubble_->getCenterNode() : nullptr;
    if (auto* brigades = dynamic_cast<ContractBrigadeSelectLayer*>(content))
        return brigades->getContractType() == ContractBrigadeSelectLayer::kTrainingGrounds
                   ? brigades->getSelectedBrigadeCodexID()
                   : brigades->getSelectedBrigadeProgressID();
    if (auto* divisions = dynamic_cast<ContractDivisionSelectLayer*>(content))
        return divisions->getSelectedDivisionProgressID();
    return -1;
}

void ContractPickerFlow::proceedContractConfirmed() {
    Bubble* bubble = map_.bubble_;
    // All refusals come before anything is disabled, so a call that stops here leaves the bubble
    // usable.
    if (map_.bubbleState_ != ContractsLayer::BubbleDescription || !bubble) return;
    Contract* contract = map_.bubbleContract();
    if (!contract) return;
    const int type = contract->contractType;
    if (contract->state == 2 && (type == 1 || type == 3 || type == 5)) return;
    // Types 2, 4 and 5 lead to the brigade picker, 1 and 3 to the division picker. In state 2 only
    // types 2 and 4 get this far.
    if (type < 1 || type > 5) {
        engine::platform::logf(engine::platform::LogLevel::Warn, "ContractsLayer",
                               "contract %d: type %d has no picker; the description stays", contract->id, type);
        return;
    }
    setBubbleMenusEnabled(false);
    // Disabled apart from its menu: endFade turns the menu on again, but the button waits until a
    // selection callback reports a valid pick.
    if (engine::MenuItem* accept = map_.getAcceptButton()) accept->setEnabled(false);
    if (auto* description = dynamic_cast<engine::Layer*>(bubble->getCenterNode())) {
        description->setTouchEnabled(false);
        KVGlobals::fadeOutRecurse(description, kFadeSeconds);
    }
    const bool brigades = type == 2 || type == 4 || type == 5;
    // The fade runs on the description and this wait on the bubble. Equal lengths make the swap
    // happen when the old content has faded out.
    bubble->runAction(engine::Sequence::create(engine::DelayTime::create(kFadeSeconds),
                                               engine::CallFunc::create([this, brigades] {
                                                   if (brigades) midFadeToBrigadeSelectLayer();
                                                   else midFadeToDivisionSelectLayer();
                                               }),
                                               nullptr));
}

void ContractPickerFlow::midFadeToBrigadeSelectLayer() {
    Contract* contract = map_.bubbleContract();
    Bubble* bubble = map_.bubble_;
    // Checked again because the fade took time, in which the contract may have gone or the bubble
    // may have begun to close.
    if (!contract || bubble->isFadingOut() || !bubble->getCenterNode()) return;
    // The picker takes the size of the content it replaces, so that size has to be read before the
    // swap.
    ContractBrigadeSelectLayer* picker =
        ContractBrigadeSelectLayer::create(bubble->getCenterNode()->getContentSize(), *contract);
    if (!picker) return;
    picker->setSelectBrigadeCallback(&map_, engine::callfuncO_selector(&ContractsLayer::OnBrigadeSelected));
    swapBubbleContent(picker, ContractsLayer::BubbleBrigadePicker, &ContractPickerFlow::endFadeToBrigadeSelectLayer);
}

void ContractPickerFlow::endFadeToBrigadeSelectLayer() { setBubbleMenusEnabled(true); }

void ContractPickerFlow::midFadeToDivisionSelectLayer() {
    Contract* contract = map_.bubbleContract();
    Bubble* bubble = map_.bubble_;
    if (!contract || bubble->isFadingOut() || !bubble->getCenterNode()) return;
    ContractDivisionSelectLayer* picker =
        ContractDivisionSelectLayer::create(bubble->getCenterNode()->getContentSize(), *contract);
    if (!picker) return;
    // The callbacks are set after create, so the picker's first refreshContents reports to nobody.
    // The accept button is already off from proceedContractConfirmed.
    picker->setSelectDivisionCallback(&map_, engine::callfuncO_selector(&ContractsLayer::OnDivisionSelected));
    picker->setEditDivisionTappedCallback(&map_, engine::callfuncO_selector(&ContractsLayer::OnDivisionEditTapped));
    swapBubbleContent(picker, ContractsLayer::BubbleDivisionPicker, &ContractPickerFlow::endFadeToDivisionSelectLayer);
}

void ContractPickerFlow::endFadeToDivisionSelectLayer() { setBubbleMenusEnabled(true); }

void ContractPickerFlow::OnBrigadeSelected(engine::Ref* object) {
    auto* picker = dynamic_cast<ContractBrigadeSelectLayer*>(object);
    engine::MenuItem* accept = map_.getAcceptButton();
    if (!picker || !accept) return;
    const int pick = picker->getContractType() == ContractBrigadeSelectLayer::kTrainingGrounds
                         ? picker->getSelectedBrigadeCodexID()
                         : picker->getSelectedBrigadeProgressID();
    // An id of -1, for no selection, turns the button off, so the same callback serves both for
    // choosing and for losing a choice.
    accept->setEnabled(pick > 0);
}

void ContractPickerFlow::OnDivisionSelected(engine::Ref* object) {
    auto* picker = dynamic_cast<ContractDivisionSelectLayer*>(object);
    engine::MenuItem* accept = map_.getAcceptButton();
    if (!picker || !accept) return;
    // Also reached when the picker rebuilds its list: the selection is gone, the id is -1 and the
    // button goes off until the next tap.
    accept->setEnabled(picker->getSelectedDivisionProgressID() > 0);
}

// First step of the way back: it stops input and fades the picker out, and midFadeToInfoLayer then
// does the swap. Without a bubble only the cancel button's menu is disabled.
void ContractPickerFlow::backToDescription(engine::MenuItem* cancel) {
    // The bubble stays open.
    if (auto* menu = dynamic_cast<engine::Menu*>(cancel->getParent())) menu->setEnabled(false);
    Bubble* bubble = map_.bubble_;
    if (auto* content = dynamic_cast<engine::Layer*>(bubble ? bubble->getCenterNode() : nullptr)) {
        content->setTouchEnabled(false);
        KVGlobals::fadeOutRecurse(content, kFadeSeconds);
    }
    if (bubble)
        bubble->runAction(engine::Sequence::create(engine::DelayTime::create(kFadeSeconds),
                                                   engine::CallFunc::create([this] { midFadeToInfoLayer(); }),
                                                   nullptr));
}

void ContractPickerFlow::midFadeToInfoLayer() {
    Contract* contract = map_.bubbleContract();
    Bubble* bubble = map_.bubble_;
    if (!contract || bubble->isFadingOut() || !bubble->getCenterNode()) return;
    // A new description is built from the contract, because the earlier one left the bubble when
    // the picker took its place.
    ContractInfoLayer* info = ContractInfoLayer::create(bubble->getCenterNode()->getContentSize(), *contract);
    if (!info) return;
    swapBubbleContent(info, ContractsLayer::BubbleDescription, &ContractPickerFlow::endFadeToInfoLayer);
}

void ContractPickerFlow::endFadeToInfoLayer() {
    for (int tag : {ContractsLayer::kAcceptMenuTag, ContractsLayer::kCancelMenuTag}) {
        auto* menu = dynamic_cast<engine::Menu*>(map_.getChildByTag(tag));
        if (!menu) continue;
        menu->setEnabled(true);
        // The items are enabled one by one as well, since proceedContractConfirmed disabled the
        // accept button itself and enabling its menu would not bring it back.
        for (engine::Node* child : menu->getChildren())
            if (auto* item = dynamic_cast<engine::MenuItem*>(child)) item->setEnabled(true);
    }
}

// --- the division editor over the map ---

void ContractPickerFlow::OnDivisionEditTapped(engine::Ref* object) {
    auto* picker = dynamic_cast<ContractDivisionSelectLayer*>(object);
    // An editor that is already open, or still fading in, blocks a second one.
    if (!picker || editor_) return;
    // Null for a division the player does not hold: nothing opens.
    ManageDivisionsEditLayer* editor = ManageDivisionsEditLayer::create(picker->getTappedEditDivisionProgressID());
    if (!editor) return;
    // The editor joins the map at once but stays hidden until the fade layer is opaque, so it does
    // not pop up over the map.
    editor->setVisible(false);
    editor->setOKCallback(&map_, engine::callfuncO_selector(&ContractsLayer::onEditDivisionOK));
    editor->setCancelCallback(&map_, engine::callfuncO_selector(&ContractsLayer::onEditDivisionCancel));
    map_.addChild(editor, ContractsLayer::kDivisionEditorZ);
    editor_ = editor;

    TouchCaptureLayerColor* fadeLayer = map_.fadeLayer_;
    // Stopping the old actions also drops their pending callbacks, which could otherwise run a
    // step of an earlier transition in the middle of this one.
    fadeLayer->stopAllActions();
    fadeLayer->setVisible(true);
    fadeLayer->setOpacity(0);
    fadeLayer->setTouchEnabled(true);
    engine::Action* fade =
        engine::Sequence::create(engine::FadeTo::create(kEditorFadeSeconds, 255),
                                 engine::CallFunc::create([this] { midTransitionToDivisionEditLayer(); }), nullptr);
    fade->setTag(ContractsLayer::kShowDivisionActionTag);
    fadeLayer->runAction(fade);
}

void ContractPickerFlow::midTransitionToDivisionEditLayer() {
    // Runs at full opacity, so the change cannot be seen. The editor may have been closed during
    // the fade, in which case only the fade back remains.
    if (editor_) editor_->setVisible(true);
    map_.fadeLayer_->runAction(
        engine::Sequence::create(engine::FadeTo::create(kEditorFadeSeconds, 0), engine::Hide::create(),
                                 engine::CallFunc::create([this] { endTransitionToDivisionEditLayer(); }), nullptr));
}

// Touches are captured until the fade layer is hidden again, so none reach the map or the editor
// halfway through.
void ContractPickerFlow::endTransitionToDivisionEditLayer() { map_.fadeLayer_->setTouchEnabled(false); }

// OK takes the editor away at once, without the fade that cancel uses.
void ContractPickerFlow::onEditDivisionOK() { removeEditor(editor_); }

void ContractPickerFlow::onEditDivisionCancel() {
    TouchCaptureLayerColor* fadeLayer = map_.fadeLayer_;
    // Drops what is left of the opening transition if cancel comes during it. The opacity is not
    // reset, so the layer darkens on from where it stands; after a complete opening that is 0.
    fadeLayer->stopAllActions();
    fadeLayer->setVisible(true);
    fadeLayer->setTouchEnabled(true);
    fadeLayer->runAction(
        engine::Sequence::create(engine::FadeTo::create(kEditorFadeSeconds, 255),
                                 engine::CallFunc::create([this] { midTransitionFromDivisionEditLayer(); }), nullptr));
}

void ContractPickerFlow::midTransitionFromDivisionEditLayer() {
    // The editor goes while the layer is opaque. editor_ is null from here on, but touches stay
    // captured until the fade out has ended.
    removeEditor(editor_);
    map_.fadeLayer_->runAction(
        engine::Sequence::create(engine::FadeTo::create(kEditorFadeSeconds, 0), engine::Hide::create(),
                                 engine::CallFunc::create([this] { endTransitionFromDivisionEditLayer(); }), nullptr));
}

void ContractPickerFlow::endTransitionFromDivisionEditLayer() { map_.fadeLayer_->setTouchEnabled(false); }
