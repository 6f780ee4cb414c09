/*
 * Turns a failed reply's return code into a message box over the screen. show() has find() pick a
 * row, and showBox() then resolves the row's texts, works out whose handler OK calls and opens the
 * box. The constructor builds the two standard rows once, while a screen's own rows come in with
 * each call.
 */
#include "ui/ReplyOutcomes.h"

#include "app/Localization.h"
#include "engine/Node.h"
#include "net/game/ServerLib.h"
#include "ui/KVGlobals.h"

std::string ReplyText::resolve() const {
    if (!key) return KVGlobals::getTimeOutMessage();
    return Localization()(table, key, nullptr);
}

ReplyOutcomes::ReplyOutcomes(engine::Node* screen, engine::SEL_CallFuncO afterTimeOut,
                             engine::SEL_CallFuncO afterRefusedSession, ReplyText refusedSessionText)
    : screen_(screen), timeOut_{ServerLib::kTimeoutReturnCode, kTimeOutText, afterTimeOut},
      refusedSession_{ServerLib::kSessionRefusedReturnCode, refusedSessionText, afterRefusedSession} {}

bool ReplyOutcomes::isStandard(int code) {
    return code == ServerLib::kTimeoutReturnCode || code == ServerLib::kSessionRefusedReturnCode;
}

// The row for other codes is looked up last, so it cannot hide a standard outcome wherever it
// stands in the list. The pointer may lead into `cases`, so it must not outlive the caller's list.
const ReplyCase* ReplyOutcomes::find(int code, std::initializer_list<ReplyCase> cases) const {
    for (const ReplyCase& row : cases)
        if (row.code == code) return &row;
    if (code == timeOut_.code) return &timeOut_;
    if (code == refusedSession_.code) return &refusedSession_;
    for (const ReplyCase& row : cases)
        if (row.code == ReplyCase::kOtherCodes) return &row;
    return nullptr;
}

bool ReplyOutcomes::show(int code, std::initializer_list<ReplyCase> cases) const {
    const ReplyCase* row = find(code, cases);
    if (!row) return false;
    showBox(*row);
    return true;
}

MessageBox* ReplyOutcomes::showBox(const ReplyCase& box) const {
    if (box.emptiesBusyLayer) KVGlobals::addOrUpdateBusyLayerToFirstSceneParent(screen_, "", false);
    const std::string text = box.text.resolve();
    // Without a handler the target is null as well; with one, the row's own target comes before
    // the screen.
    engine::Ref* target = !box.ok ? nullptr : box.target ? box.target : static_cast<engine::Ref*>(screen_);
    if (box.button.key) return KVGlobals::messageBox(screen_, text, box.button.resolve(), target, box.ok);
    return KVGlobals::messageBox(screen_, text, "OkBtn.png", "OkBtn_selected.png", target, box.ok);
}
