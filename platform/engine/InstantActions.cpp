/*
 * Carries out actions that do their whole work in a single update, ignoring the time value passed
 * in. The simple ones change the target node's visibility, position or parent, and do nothing
 * while no target is set. The callback ones share one path: CallFunc::update takes temporary
 * references and then calls the virtual execute, which the node and data variants override to pass
 * more arguments.
 */
#include "InstantActions.h"

#include "Node.h"

namespace engine {
Show* Show::create() { return autoreleased(new Show()); }
void Show::update(float) {
    if (target_) target_->setVisible(true);
}

Hide* Hide::create() { return autoreleased(new Hide()); }
void Hide::update(float) {
    if (target_) target_->setVisible(false);
}

ToggleVisibility* ToggleVisibility::create() { return autoreleased(new ToggleVisibility()); }
void ToggleVisibility::update(float) {
    // Each run flips the current state, so two runs cancel out, unlike Show and Hide.
    if (target_) target_->setVisible(!target_->isVisible());
}

Place* Place::create(const Point& position) { return autoreleased(new Place(position)); }
void Place::update(float) {
    if (target_) target_->setPosition(position_);
}

RemoveSelf* RemoveSelf::create(bool cleanup) { return autoreleased(new RemoveSelf(cleanup)); }
void RemoveSelf::update(float) {
    if (target_) target_->removeFromParentAndCleanup(cleanup_);
}

CallFunc* CallFunc::create(Ref* target, SEL_CallFunc selector) {
    auto* call = new CallFunc();
    call->callTarget_ = retained(target);
    call->selector_ = selector;
    return autoreleased(call);
}

CallFunc* CallFunc::create(std::function<void()> function) {
    auto* call = new CallFunc();
    call->function_ = std::move(function);
    return autoreleased(call);
}

// Balances the retained() call in the selector factories, including those of CallFuncN and
// CallFuncND, which add no release of their own.
CallFunc::~CallFunc() { releaseAndNull(callTarget_); }

void CallFunc::update(float) {
    // The callback may drop the last other reference to this action or its target.
    RefPtr<Ref> keepSelf(this);
    RefPtr<Ref> keepTarget(callTarget_);
    execute();
}

// A stored function wins over the selector; with neither, or with a null object, nothing is
// called.
void CallFunc::execute() {
    Ref* object = callTarget_;
    SEL_CallFunc selector = selector_;
    if (function_) function_();
    else if (object && selector) (object->*selector)();
}

CallFuncN* CallFuncN::create(Ref* target, SEL_CallFuncN selector) {
    auto* call = new CallFuncN();
    call->callTarget_ = retained(target);
    call->selectorN_ = selector;
    return autoreleased(call);
}

void CallFuncN::execute() {
    Ref* object = callTarget_;
    SEL_CallFuncN selector = selectorN_;
    Node* node = target_;
    if (object && selector) (object->*selector)(node);
}

CallFuncND* CallFuncND::create(Ref* target, SEL_CallFuncND selector, void* data) {
    auto* call = new CallFuncND();
    call->callTarget_ = retained(target);
    call->selectorND_ = selector;
    // Kept as a bare pointer and never freed here, so it must stay valid until the last run.
    call->data_ = data;
    return autoreleased(call);
}

void CallFuncND::execute() {
    Ref* object = callTarget_;
    SEL_CallFuncND selector = selectorND_;
    Node* node = target_;
    if (object && selector) (object->*selector)(node, data_);
}

}  // namespace engine
