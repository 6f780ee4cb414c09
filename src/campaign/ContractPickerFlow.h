#pragma once

namespace engine {
class MenuItem;
class Node;
class Ref;
}  // namespace engine
class ContractsLayer;
class ManageDivisionsEditLayer;

// The brigade and division pickers that can take the place of a contract's
// description in the campaign map's bubble, and the division editor that the
// division picker opens over the map. Nothing in the game starts this flow:
// no button or callback calls ContractsLayer::proceedContractConfirmed. The
// map keeps the bubble and forwards the flow's steps here.
class ContractPickerFlow {
public:
    explicit ContractPickerFlow(ContractsLayer& map) : map_(map) {}
    ContractPickerFlow(const ContractPickerFlow&) = delete;
    ContractPickerFlow& operator=(const ContractPickerFlow&) = delete;

    void proceedContractConfirmed();
    void midFadeToBrigadeSelectLayer();
    void endFadeToBrigadeSelectLayer();
    void midFadeToDivisionSelectLayer();
    void endFadeToDivisionSelectLayer();
    void OnBrigadeSelected(engine::Ref* picker);
    void OnDivisionSelected(engine::Ref* picker);
    // The bubble's cancel button while a picker shows: back to the description.
    void backToDescription(engine::MenuItem* cancel);
    void midFadeToInfoLayer();
    void endFadeToInfoLayer();
    // What the shown picker holds for the start: a brigade (its type on the
    // training grounds) or a division; -1 without a picker or a choice.
    int pick() const;

    void OnDivisionEditTapped(engine::Ref* picker);
    void onEditDivisionOK();
    void onEditDivisionCancel();
    void midTransitionToDivisionEditLayer();
    void endTransitionToDivisionEditLayer();
    void midTransitionFromDivisionEditLayer();
    void endTransitionFromDivisionEditLayer();
    ManageDivisionsEditLayer* editor() const { return editor_; }

private:
    void setBubbleMenusEnabled(bool enabled);
    void swapBubbleContent(engine::Node* content, int state, void (ContractPickerFlow::*then)());

    ContractsLayer& map_;
    ManageDivisionsEditLayer* editor_ = nullptr;  // a child of the map while shown
};
