#pragma once

#include <array>
#include <concepts>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Containers.h"

// The localized string table, "Localization-<locale>.plist": nested tables of
// texts looked up by a chain of keys closed by a null:
//     Localization()("Menus", "ConnectionTimedOut", nullptr)
// A gap answers "Invalid Key: " and the key at which the chain failed, so a
// missing text shows on screen instead of stopping the game.
class Localization {
public:
    static constexpr const char* kInvalidKey = "Invalid Key: ";

    [[gnu::sentinel]] std::string operator()(const char* key, ...);
    [[gnu::sentinel]] std::string getValue(const char* key, ...);
    // The object at the end of the chain (text, array or table), or null.
    [[gnu::sentinel]] engine::Ref* vGetRealValue(const char* key, ...);

    // The same lookups over a list of keys.
    static std::string lookup(const std::vector<const char*>& keys);
    static engine::Ref* lookupObject(const std::vector<const char*>& keys);

    static std::string getCurrentLocale();
    // A different name drops the loaded table; the next lookup loads the
    // new locale's file.
    static void setCurrentLocale(const std::string& locale);
    static engine::Dictionary* getCurrentLocaleDict();
    // The "Files" table's name for that file, or the name itself.
    static std::string getLocaleFile(const std::string& name);
    static std::string getLocaleSuffix() { return {}; }

    // A value for a field of a formatted text: a whole number, a real number
    // or a text.
    class Value {
    public:
        enum class Kind { Integer, Real, Text };
        template <std::integral T>
        Value(T v) : kind_(Kind::Integer), integer_(static_cast<long long>(v)), bytes_(sizeof(T)) {}
        template <std::floating_point T>
        Value(T v) : kind_(Kind::Real), real_(static_cast<double>(v)) {}
        Value(const char* v) : kind_(Kind::Text), text_(v ? v : "") {}
        Value(const std::string& v) : kind_(Kind::Text), text_(v) {}
        Value(std::string_view v) : kind_(Kind::Text), text_(v) {}

        Kind kind() const { return kind_; }
        long long integer() const { return integer_; }
        // The bits of the number as the unsigned type of its own width.
        unsigned long long unsignedInteger() const;
        double real() const { return real_; }
        const std::string& text() const { return text_; }

    private:
        Kind kind_;
        long long integer_ = 0;
        std::size_t bytes_ = sizeof(long long);
        double real_ = 0;
        std::string text_;
    };

    // The text, typically from the table, with its printf-style fields
    // filled from the values in order. A field is
    // %[flags][width][.precision][length]conversion: d i u o x X c take a
    // whole number, f F e E g G a A a real one, s a text; "%%" is a percent
    // sign. Widths and precisions are digits of at most kMaxFieldWidth. A
    // text whose fields do not match the values in count and kind, or that
    // holds any other field, is answered as it stands and logged: texts come
    // from data files and are never handed to printf unchecked.
    static constexpr int kMaxFieldWidth = 64;
    template <class... Values>
    static std::string format(std::string_view text, const Values&... values) {
        const std::array<Value, sizeof...(Values)> list{Value(values)...};
        return formatValues(text, list);
    }
    static std::string formatValues(std::string_view text, std::span<const Value> values);

    // Drops the loaded table (tests, or new assets).
    static void purge();

private:
    static engine::Dictionary* s_plistDict;
    static std::string s_curLocale;
};
