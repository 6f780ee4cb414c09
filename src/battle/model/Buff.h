#pragma once

#include <string>

#include "battle/model/BuffRecord.h"
#include "engine/Ref.h"

// 0 timed (the banner icon shows the remaining count); any other value untimed.
using BuffType = int;
inline constexpr BuffType BuffTypeTimed = 0;

// A status effect on a unit. The server decides every value; the unit only
// sums the modifiers and asks for the stun.
class Buff : public engine::Ref {
public:
    static constexpr int kZoneOfControlBuffId = 11;
    static constexpr int kImmobilisedBuffId = 149;
    static constexpr int kHardenedBuffId = 9999;

    // Stun false and both modifiers 0; the caller sets them.
    static Buff* create(int id, BuffType type, int count, const std::string& icon, const std::string& title,
                        const std::string& description);
    // A buff with every value of the record.
    static Buff* create(const BuffRecord& record);
    // Buff 9999, untimed, count 1, with the localized title and the
    // description format filled with value.
    static Buff* createHardenedBuff(float value);

    // Copies every field.
    Buff& assign(const Buff& other);
    BuffRecord record() const;

    int buffId = 0;
    BuffType type = BuffTypeTimed;
    int count = 0;
    bool stun = false;
    int initiativeModifier = 0;
    int movementModifier = 0;
    std::string icon;
    std::string title;
    std::string description;

    // The description of the hardened buff: format filled with value, printf
    // style, at most 255 characters. A format that asks for anything but one
    // floating-point value is used as it stands, so a broken string table
    // cannot make the formatting read arguments that are not there.
    static std::string formatHardenedDescription(const std::string& format, float value);
};
