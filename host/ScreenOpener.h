#pragma once

#include <string>

#include "campaign/ContractsLayer.h"
#include "engine/Ref.h"

// What --open names: a screen that no screen of the game opens, put on once
// the main-menu scene runs after the login sequence, as a parent would.
//   recruiting              the recruiting screen over the main menu
//   brigade:TYPE:PROGRESS   the brigade panel of that type and owned brigade
//   article                 our sample article in the codex
//   divisions               the divisions overview as the main menu's screen
//   pickers:CONTRACT        the campaign map with that contract's bubble
//                           open, then its picker (proceedContractConfirmed)
class ScreenOpener {
public:
    enum class Kind { None, Recruiting, Brigade, Article, Divisions, Pickers };
    // Frames the main menu runs first, so the login's account replies are in.
    static constexpr int kSettleFrames = 90;

    // False for a name it does not know (or a brigade without two numbers).
    bool parse(const std::string& name);
    Kind kind() const { return kind_; }
    // Once per frame; opens the screen once the main menu has settled. True
    // once it has.
    bool step();

private:
    // The map goes up first; the bubble opens once it is the shown screen.
    bool openPickers();

    Kind kind_ = Kind::None;
    int contract_ = 0;
    engine::RefPtr<ContractsLayer> map_;
    int brigadeType_ = 0;
    int brigadeProgress_ = 0;
    int mainMenuFrames_ = 0;
    bool opened_ = false;
};
