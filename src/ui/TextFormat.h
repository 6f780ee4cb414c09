#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Filling localized texts that hold printf fields. The texts come from data
// files, so a text is only handed to printf when its fields are exactly the
// ones the caller supplies.
class TextFormat {
public:
    TextFormat() = delete;

    // The kinds of the text's fields in order, one letter each: 'd' int,
    // 'l' long, 'u' unsigned int, 'c' a character (int), 's' a text, 'f' a
    // double; "%%" is no field. Nothing when a field is malformed, takes its
    // width or precision from an argument, is positional, or is of another
    // kind (%n, %p, wide texts).
    static std::optional<std::string> fields(std::string_view text);

    // The text filled with the arguments, whose kinds `expected` names as
    // fields() would. A text whose fields differ is answered as it stands and
    // logged under the tag.
    static std::string format(const char* tag, const std::string& text, const char* expected, ...);

    // At most `maxBytes` bytes of the text, never ending inside a UTF-8
    // sequence.
    static std::string cutUtf8(const std::string& text, std::size_t maxBytes);
};
