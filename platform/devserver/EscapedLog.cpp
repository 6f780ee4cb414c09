/*
 * Replaces the platform's log sink with one that escapes each message text and prints it to
 * standard error behind a level letter and the tag.
 */
#include "EscapedLog.h"

#include <cstdio>

#include "engine/Platform.h"

namespace devserver {
namespace {

using engine::platform::LogLevel;

char levelLetter(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return 'D';
        case LogLevel::Info: return 'I';
        case LogLevel::Warn: return 'W';
        case LogLevel::Error: return 'E';
    }
    return '?';
}

}  // namespace

std::string EscapedLog::escape(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because a plain char may be negative and every UTF-8 byte from 0x80 up would
        // then pass the c < 0x20 test.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            const auto next = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out += kHex[next >> 4];
            out += kHex[next & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void EscapedLog::install() {
    engine::platform::setLogSink([](LogLevel level, std::string_view tag, std::string_view text) {
        const std::string line = escape(text);
        // A string_view need not end in a zero byte, so the tag is printed with its length.
        std::fprintf(stderr, "%c/%.*s: %s\n", levelLetter(level), static_cast<int>(tag.size()), tag.data(),
                     line.c_str());
    });
}

}  // namespace devserver
