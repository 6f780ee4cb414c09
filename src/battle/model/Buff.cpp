#include "battle/model/Buff.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/Localization.h"
#include "engine/Platform.h"

namespace {

constexpr std::size_t kMaxDescription = 255;

// Whether format holds exactly one conversion, of a floating-point kind, and
// otherwise only "%%".
bool takesOneFloat(const std::string& format) {
    int conversions = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (++i >= format.size()) return false;
        if (format[i] == '%') continue;
        while (i < format.size() && std::strchr("-+ #0", format[i])) ++i;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
        }
        if (i < format.size() && format[i] == 'l') ++i;
        if (i >= format.size() || !std::strchr("fFeEgGaA", format[i])) return false;
        ++conversions;
    }
    return conversions == 1;
}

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
    if (!takesOneFloat(format)) {
        engine::platform::log(engine::platform::LogLevel::Warn, "Buff",
                              "the hardened buff's description is not a format of one number; shown as it stands");
        return format.substr(0, kMaxDescription);
    }
    char text[kMaxDescription + 1];
    std::snprintf(text, sizeof text, format.c_str(), static_cast<double>(value));
    return text;
}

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
    return BuffRecord{buffId, type, count, icon, title, description, stun, initiativeModifier, movementModifier};
}
