/*
 * Looks up texts by a chain of keys in the current locale's property list, and separately fills
 * printf-style fields in a text from typed values. The variadic lookups gather their keys with
 * collect and go through lookup or lookupObject to walk, which starts at the table from
 * getCurrentLocaleDict. That table is loaded on first use and shared through static members,
 * together with the locale name that selects its file. formatValues parses the whole text with
 * readField and checks each field against its value before fill prints any of them.
 */
#include "app/Localization.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <optional>

#include "engine/Platform.h"
#include "engine/Plist.h"

// Holds a retained reference. Null means not loaded, dropped or failed to load, and in each case
// the next lookup tries the file again.
engine::Dictionary* Localization::s_plistDict = nullptr;
std::string Localization::s_curLocale = "Eng";

namespace {

// Reads up to the closing null, so a call without one would run past its arguments; a null first
// key gives an empty list. The caller owns the va_start and va_end pair.
std::vector<const char*> collect(const char* first, va_list rest) {
    std::vector<const char*> keys;
    for (const char* k = first; k; k = va_arg(rest, const char*)) keys.push_back(k);
    return keys;
}

// Walks the chain; on failure names the key at which it failed.
engine::Ref* walk(engine::Dictionary* root, const std::vector<const char*>& keys, const char** failedAt) {
    *failedAt = "";
    if (keys.empty()) return nullptr;
    engine::Dictionary* table = root;
    // Stops before the last key, since only the keys ahead of it must name tables: for "Menus",
    // "ConnectionTimedOut" the loop opens "Menus" and the final lookup takes "ConnectionTimedOut".
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        engine::Dictionary* next = table ? table->dictionaryForKey(keys[i]) : nullptr;
        if (!next) {
            *failedAt = keys[i];
            return nullptr;
        }
        table = next;
    }
    // The null test matters for a single key, where the loop never runs and a missing root table
    // would otherwise be used.
    engine::Ref* found = table ? table->objectForKey(keys.back()) : nullptr;
    if (!found) *failedAt = keys.back();
    return found;
}

// One printf field of a text, as far as it is allowed.
struct Field {
    std::string directive;  // "%", flags, width and precision, without length or conversion
    char conversion = 0;
    Localization::Value::Kind kind = Localization::Value::Kind::Integer;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isOneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// Digits at text[i], at most the limit; false for a larger number.
bool readNumber(std::string_view text, std::size_t& i, std::string& directive) {
    int number = 0;
    while (i < text.size() && isDigit(text[i])) {
        number = number * 10 + (text[i] - '0');
        // Tested after each digit, so the number cannot overflow however many digits follow: "64"
        // passes, "65" is refused at its second digit. No digits at all is accepted, as width and
        // precision are optional.
        if (number > Localization::kMaxFieldWidth) return false;
        directive += text[i++];
    }
    return true;
}

// The field that starts with the '%' at text[i]; i ends past it. Nothing for
// a field this formatter does not take (positions, '*', %n, %p, wide texts,
// a text ending in '%').
std::optional<Field> readField(std::string_view text, std::size_t& i) {
    using Kind = Localization::Value::Kind;
    // For "%-5.2lf" the directive ends as "%-5.2", the conversion is 'f' and the kind is Real. The
    // length "l" is checked but not stored, because fill adds the length that suits the type it
    // passes.
    Field field;
    field.directive = "%";
    ++i;
    while (i < text.size() && isOneOf(text[i], "-+ #0")) field.directive += text[i++];
    if (!readNumber(text, i, field.directive)) return std::nullopt;
    if (i < text.size() && text[i] == '.') {
        field.directive += text[i++];
        if (!readNumber(text, i, field.directive)) return std::nullopt;
    }
    std::string length;
    while (i < text.size() && isOneOf(text[i], "hlLqjzt")) length += text[i++];
    // The text ended inside the field, so there is no conversion letter to read.
    if (i >= text.size()) return std::nullopt;
    const char c = text[i++];
    field.conversion = c;
    static const std::string_view kIntegerLengths[] = {"", "hh", "h", "l", "ll", "q", "j", "z", "t"};
    if (isOneOf(c, "diuoxXc")) {
        field.kind = Kind::Integer;
        const bool known =
            std::find(std::begin(kIntegerLengths), std::end(kIntegerLengths), length) != std::end(kIntegerLengths);
        // "%lc" is a wide character.
        if (!known || (c == 'c' && !length.empty())) return std::nullopt;
    } else if (isOneOf(c, "fFeEgGaA")) {
        field.kind = Kind::Real;
        if (!length.empty() && length != "l" && length != "L") return std::nullopt;
    } else if (c == 's') {
        field.kind = Kind::Text;
        if (!length.empty()) return std::nullopt;
    } else {
        return std::nullopt;
    }
    return field;
}

template <class T>
std::string printed(const std::string& directive, T value) {
    // Sized first: a real number with a wide precision runs past any fixed buffer.
    const int needed = std::snprintf(nullptr, 0, directive.c_str(), value);
    // Covers both an snprintf error and an empty result, such as an empty text printed through
    // "%s".
    if (needed <= 0) return {};
    // The extra byte takes the terminating null that snprintf writes, and pop_back removes it
    // again: 42 through "%5lld" needs 5, gets 6 and leaves five characters.
    std::string out(static_cast<std::size_t>(needed) + 1, '\0');
    std::snprintf(out.data(), out.size(), directive.c_str(), value);
    out.pop_back();
    return out;
}

// One field filled with its value, at the widest type of its kind.
std::string fill(const Field& field, const Localization::Value& value) {
    using Kind = Localization::Value::Kind;
    const char conversion = field.conversion;
    switch (field.kind) {
        case Kind::Integer:
            if (conversion == 'c') return printed(field.directive + 'c', static_cast<int>(value.integer()));
            // The argument is a long long, so "ll" has to be in the directive; a conversion that
            // does not match its argument is undefined behavior in printf.
            if (isOneOf(conversion, "di")) return printed(field.directive + "ll" + conversion, value.integer());
            return printed(field.directive + "ll" + conversion, value.unsignedInteger());
        case Kind::Real: return printed(field.directive + conversion, value.real());
        case Kind::Text: return printed(field.directive + 's', value.text().c_str());
    }
    return {};
}

const char* kindName(Localization::Value::Kind kind) {
    switch (kind) {
        case Localization::Value::Kind::Integer: return "number";
        case Localization::Value::Kind::Real: return "real number";
        case Localization::Value::Kind::Text: return "text";
    }
    return "?";
}

// The reason is printed with "%.*s" because a string_view need not end in a null. Only the first
// 80 bytes of the text are logged.
void logUnformatted(std::string_view text, std::size_t valueCount, std::string_view why) {
    constexpr std::size_t kShown = 80;
    std::string shown(text.substr(0, kShown));
    if (text.size() > kShown) shown += "...";
    engine::platform::logf(engine::platform::LogLevel::Warn, "Localization",
                           "a text does not take its %zu value(s) (%.*s); shown as it stands: \"%s\"", valueCount,
                           static_cast<int>(why.size()), why.data(), shown.c_str());
}

}  // namespace

unsigned long long Localization::Value::unsignedInteger() const {
    const auto bits = static_cast<unsigned long long>(integer_);
    // Returned before the mask is built, since shifting a 64-bit one by 64 is undefined.
    if (bytes_ >= sizeof(unsigned long long)) return bits;
    // Removes the sign extension from widening: a one-byte -1 is stored as a long long with all
    // bits set, and the mask 0xFF brings it back to 255.
    return bits & ((1ULL << (8 * bytes_)) - 1);
}

std::string Localization::formatValues(std::string_view text, std::span<const Value> values) {
    // Every field is checked before any is filled.
    struct Segment {
        std::string literal;
        std::optional<Field> field;
    };
    // Each segment is a field followed by the literal text after it. The first has no field and
    // takes any leading text, so back() is always valid. "HP %d/%d" gives "HP ", then a field with
    // "/", then a field with nothing after it.
    std::vector<Segment> segments(1);
    std::size_t fieldCount = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '%') {
            segments.back().literal += text[i++];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            segments.back().literal += '%';
            i += 2;
            continue;
        }
        // Moves i past the field, so the loop needs no step of its own here.
        std::optional<Field> field = readField(text, i);
        if (!field) {
            logUnformatted(text, values.size(), "a field it cannot fill");
            return std::string(text);
        }
        // Must come before values[fieldCount] is read below, which would otherwise run off the end
        // of the span.
        if (fieldCount >= values.size()) {
            logUnformatted(text, values.size(), "more fields than values");
            return std::string(text);
        }
        const Value::Kind given = values[fieldCount].kind();
        if (given != field->kind) {
            const std::string why = "field " + std::to_string(fieldCount + 1) + " takes a " + kindName(field->kind) +
                                    ", given a " + kindName(given);
            logUnformatted(text, values.size(), why);
            return std::string(text);
        }
        ++fieldCount;
        segments.push_back({{}, std::move(field)});
    }
    if (fieldCount != values.size()) {
        logUnformatted(text, values.size(), "fewer fields than values");
        return std::string(text);
    }
    std::string out;
    std::size_t next = 0;
    for (const Segment& segment : segments) {
        // The counts were found equal above, so next stays within values.
        if (segment.field) out += fill(*segment.field, values[next++]);
        out += segment.literal;
    }
    return out;
}

std::string Localization::lookup(const std::vector<const char*>& keys) {
    const char* failedAt = "";
    engine::Ref* found = walk(getCurrentLocaleDict(), keys, &failedAt);
    // The cast gives null both for a missing object and for one that is not a text; the next line
    // tells the two apart.
    if (auto* s = dynamic_cast<engine::String*>(found)) return s->getString();
    // A found object implies at least one key, so back() is valid. With no keys the answer is the
    // bare "Invalid Key: ".
    if (found) failedAt = keys.back();  // an array or a table is not a text
    return std::string(kInvalidKey) + failedAt;
}

engine::Ref* Localization::lookupObject(const std::vector<const char*>& keys) {
    const char* failedAt = "";
    return walk(getCurrentLocaleDict(), keys, &failedAt);
}

std::string Localization::operator()(const char* key, ...) {
    va_list rest;
    va_start(rest, key);
    auto keys = collect(key, rest);
    va_end(rest);
    return lookup(keys);
}

std::string Localization::getValue(const char* key, ...) {
    va_list rest;
    va_start(rest, key);
    auto keys = collect(key, rest);
    va_end(rest);
    return lookup(keys);
}

// Nothing here retains the object, so a caller that keeps it across a purge or a change of locale
// needs a reference of its own.
engine::Ref* Localization::vGetRealValue(const char* key, ...) {
    va_list rest;
    va_start(rest, key);
    auto keys = collect(key, rest);
    va_end(rest);
    return lookupObject(keys);
}

std::string Localization::getCurrentLocale() { return s_curLocale; }

void Localization::setCurrentLocale(const std::string& locale) {
    if (locale == s_curLocale) return;
    // Without this the old table would go on answering, since getCurrentLocaleDict loads a file
    // only while the pointer is null.
    purge();
    s_curLocale = locale;
}

engine::Dictionary* Localization::getCurrentLocaleDict() {
    if (!s_plistDict) {
        // A missing or broken file leaves the table null (the reader logs
        // why), and every lookup then answers its gap text.
        engine::assignRetained(s_plistDict,
                               engine::Plist::dictionaryFromFile("Localization-" + s_curLocale + ".plist"));
    }
    return s_plistDict;
}

std::string Localization::getLocaleFile(const std::string& name) {
    engine::Dictionary* root = getCurrentLocaleDict();
    engine::Dictionary* files = root ? root->dictionaryForKey("Files") : nullptr;
    const engine::String* mapped = files ? files->valueForKey(name) : nullptr;
    // A missing table, a missing "Files" entry and an empty mapped name all fall back to the name
    // as given.
    return mapped && mapped->length() > 0 ? mapped->getString() : name;
}

// Nulling the pointer is what makes the next lookup load the file again; the locale name is left
// as it was.
void Localization::purge() { engine::releaseAndNull(s_plistDict); }
