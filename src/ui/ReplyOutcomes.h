#pragma once

#include <climits>
#include <initializer_list>
#include <string>

#include "engine/Callbacks.h"

namespace engine {
class Node;
}
class MessageBox;

// A text of the string table by table and key; with no key, the
// connection's time-out message.
struct ReplyText {
    const char* table = nullptr;
    const char* key = nullptr;

    std::string resolve() const;
};

// One row of a screen's table of failed replies: the box a return code
// shows and where its OK leads.
struct ReplyCase {
    // Matches every code that neither another row nor a standard outcome
    // names.
    static constexpr int kOtherCodes = INT_MIN;

    int code = kOtherCodes;
    ReplyText text;
    // The screen's handler that OK (and the back key) calls; null: OK only
    // closes the box.
    engine::SEL_CallFuncO ok = nullptr;
    // A box stands over the busy layer emptied of text and animation, so the
    // screen stays blocked until OK; false leaves the busy layer as it is.
    bool emptiesBusyLayer = true;
    // A text button; with no key, the image button "OkBtn.png".
    ReplyText button{};
    // Whose handler ok is, when not the screen's (a panel's OK that ends the
    // scene under it).
    engine::Ref* target = nullptr;
};

// What a screen shows when a server reply fails, the same on every screen:
// a time-out shows the time-out message and OK leads to the screen's
// after-time-out handler (as a rule, it removes the busy layer); a refused
// session shows ("Menus", "TokenInvalid") and OK leads to the screen's way
// back to the login scene. A screen adds its own codes as a table of
// ReplyCase rows, which come before these two.
//
// The screen is where the box goes (its scene) and, unless a row names
// another, the target of the handlers.
class ReplyOutcomes {
public:
    static constexpr ReplyText kTimeOutText{};
    static constexpr ReplyText kTokenInvalidText{"Menus", "TokenInvalid"};

    // The login sequence's refused session has a text of its own.
    ReplyOutcomes(engine::Node* screen, engine::SEL_CallFuncO afterTimeOut, engine::SEL_CallFuncO afterRefusedSession,
                  ReplyText refusedSessionText = kTokenInvalidText);

    // A time-out or a refused session: the codes every screen shares.
    static bool isStandard(int code);

    // The box of the row naming the code, else the standard box of a
    // time-out or a refused session, else the row for other codes. False
    // when none applies: nothing is shown and the busy layer is untouched.
    bool show(int code, std::initializer_list<ReplyCase> cases = {}) const;
    // That row's box, whatever its code.
    MessageBox* showBox(const ReplyCase& box) const;

private:
    const ReplyCase* find(int code, std::initializer_list<ReplyCase> cases) const;

    engine::Node* screen_;
    ReplyCase timeOut_;
    ReplyCase refusedSession_;
};
