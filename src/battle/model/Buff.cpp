/*
 * Builds buffs from loose values, from a record or for the hardened effect, and turns them back
 * into records. The other two factories go through the six-argument create, which returns an
 * autoreleased object, so a caller that keeps one must retain it.
 */
#include "battle/model/Buff.h"

#include "app/Localization.h"

namespace {

constexpr std::size_t kMaxDescription = 255;

}  // namespace

Buff* Buff::create(int id, BuffType type, int count, const std::string& icon, const std::string& title,
                   const std::string& description) {
    Buff* buff = new Buff();
    buff->buffId = id;
    buff->type = type;
    buff->count = count;
    buff->icon = icon;
    buff->title = title;
    buff->description = description;
    return engine::autoreleased(buff);
}

Buff* Buff::create(const BuffRecord& r) {
    Buff* buff = create(r.buffId, r.type, r.count, r.icon, r.title, r.description);
    buff->stun = r.stun;
    buff->initiativeModifier = r.initiativeModifier;
    buff->movementModifier = r.movementModifier;
    return buff;
}

Buff* Buff::createHardenedBuff(float value) {
    const std::string title = Localization()("Buffs", "BUFFHardened", nullptr);
    const std::string format = Localization()("Buffs", "BUFFHardenedDesc", nullptr);
    return create(kHardenedBuffId, 1, 1, "BUFFBorderSkirmish.png", title, formatHardenedDescription(format, value));
}

std::string Buff::formatHardenedDescription(const std::string& format, float value) {
    return Localization::format(format, value).substr(0, kMaxDescription);
}

// The Ref base is left alone, so the target keeps its own reference count. A new field has to be
// added here, in record and in the create that takes a record.
Buff& Buff::assign(const Buff& other) {
    buffId = other.buffId;
    type = other.type;
    count = other.count;
    stun = other.stun;
    initiativeModifier = other.initiativeModifier;
    movementModifier = other.movementModifier;
    icon = other.icon;
    title = other.title;
    description = other.description;
    return *this;
}

BuffRecord Buff::record() const {
    // The initialiser is positional, so its order must follow BuffRecord's declaration.
    return BuffRecord{buffId, type, count, icon, title, description, stun, initiativeModifier, movementModifier};
}
