/*
 * Converts text between UTF-8 and Java strings by way of UTF-16 units, and reads Java string
 * arrays and tables. toJava and toUtf8 each pair a conversion with the JNI access; toUtf8Rows
 * reads its rows through toUtf8Array, which calls toUtf8 for each entry. Malformed text is
 * repaired with a replacement character, while oversized strings and arrays are logged and read as
 * empty.
 */
#include "app/JavaStrings.h"

#include <utf8.h>

#include <iterator>

#include "app/JniBackend.h"
#include "engine/Platform.h"

namespace javastrings {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The length of a Java array the bridge reads, or -1 (logged) for one it refuses.
jsize readableLength(JNIEnv* env, jobjectArray array) {
    const jsize length = env->GetArrayLength(array);
    if (length < 0 || length > JniBackend::kMaxArrayLength) {
        engine::platform::logf(engine::platform::LogLevel::Warn, "JavaBridge", "Java array of %d entries refused",
                               static_cast<int>(length));
        return -1;
    }
    return length;
}

std::vector<std::string> toUtf8Array(JNIEnv* env, jobjectArray array) {
    std::vector<std::string> texts;
    // The -1 for a null or refused array keeps the loop from running, so both give an empty list.
    const jsize length = array ? readableLength(env, array) : -1;
    for (jsize i = 0; i < length; ++i) {
        auto s = static_cast<jstring>(env->GetObjectArrayElement(array, i));
        // A null entry becomes "", so later entries keep their index.
        texts.push_back(toUtf8(env, s));
        // Local references otherwise pile up until the native method returns, and a long array
        // could exhaust them.
        if (s) env->DeleteLocalRef(s);
    }
    return texts;
}
}  // namespace

std::u16string utf8ToUtf16(std::string_view text) {
    std::string valid;
    valid.reserve(text.size());
    try {
        // The unchecked conversion below does no validation of its own, so the text must be made
        // valid first.
        utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid), kReplacement);
    } catch (const utf8::exception&) {
        // Only an invalid replacement character throws; U+FFFD is valid.
        return {};
    }
    std::u16string out;
    out.reserve(valid.size());
    utf8::unchecked::utf8to16(valid.begin(), valid.end(), std::back_inserter(out));
    return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            // Each surrogate carries ten bits. For D83D DE00, 0x3D shifted left by ten is 0xF400;
            // adding 0x200 and 0x10000 gives U+1F600.
            cp = 0x10000 + ((static_cast<char32_t>(text[i]) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (isHighSurrogate(text[i]) || isLowSurrogate(text[i])) {
            // Only this unit is replaced; the one after it is still read on its own.
            cp = kReplacement;
        }
        utf8::unchecked::append(cp, std::back_inserter(out));
    }
    return out;
}

jstring toJava(JNIEnv* env, std::string_view text) {
    const std::u16string units = utf8ToUtf16(text);
    static_assert(sizeof(jchar) == sizeof(char16_t));
    jstring s = env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
    if (!s) {
        // NewString failed with an exception pending, and most JNI calls are not allowed until it
        // is cleared.
        env->ExceptionClear();
        engine::platform::log(engine::platform::LogLevel::Error, "JavaBridge", "could not make a Java string");
    }
    return s;
}

std::string toUtf8(JNIEnv* env, jstring text) {
    if (!text) return {};
    const jsize length = env->GetStringLength(text);
    // Checked before the buffer is allocated, so the length limit also bounds the memory used.
    if (length < 0 || static_cast<std::size_t>(length) > kMaxLength) {
        engine::platform::logf(engine::platform::LogLevel::Warn, "JavaBridge", "Java string of %d units refused",
                               static_cast<int>(length));
        return {};
    }
    std::u16string units(static_cast<std::size_t>(length), u'\0');
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
    return utf16ToUtf8(units);
}

std::vector<std::vector<std::string>> toUtf8Rows(JNIEnv* env, jobjectArray rows) {
    std::vector<std::vector<std::string>> out;
    const jsize length = rows ? readableLength(env, rows) : -1;
    std::size_t cells = 0;
    for (jsize i = 0; i < length; ++i) {
        auto row = static_cast<jobjectArray>(env->GetObjectArrayElement(rows, i));
        const jsize rowLength = row ? env->GetArrayLength(row) : 0;
        // Counted before the row is read, so the row that crosses the limit is never copied. The
        // total runs over all rows: many short rows can exceed it together.
        cells += static_cast<std::size_t>(rowLength > 0 ? rowLength : 0);
        if (cells > static_cast<std::size_t>(JniBackend::kMaxArrayLength)) {
            // The early return skips the release at the end of the loop, so the row is released
            // here.
            if (row) env->DeleteLocalRef(row);
            engine::platform::log(engine::platform::LogLevel::Warn, "JavaBridge",
                                  "Java table of more texts than the array limit refused");
            return {};
        }
        out.push_back(toUtf8Array(env, row));
        if (row) env->DeleteLocalRef(row);
    }
    return out;
}

}  // namespace javastrings
