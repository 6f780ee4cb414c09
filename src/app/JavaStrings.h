#pragma once

#include <jni.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text between UTF-8 and Java's UTF-16. The JVM's own UTF-8 functions use a
// modified encoding (surrogates written one by one), so strings are moved as
// UTF-16 units instead: a character beyond U+FFFF survives both ways.
namespace javastrings {

// Java strings longer than this (in UTF-16 units) are refused, with a log line.
inline constexpr std::size_t kMaxLength = 1u << 20;

// Invalid UTF-8 becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
// An unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

// A new local reference, or null when the JVM could not make it (its
// exception is cleared).
jstring toJava(JNIEnv* env, std::string_view text);
// A null or over-long string reads as "".
std::string toUtf8(JNIEnv* env, jstring text);
// A String[][] from Java, row by row: a null table, or one holding more texts
// in all than the bridge's array limit, reads as no rows (logged); a null row
// as an empty one.
std::vector<std::vector<std::string>> toUtf8Rows(JNIEnv* env, jobjectArray rows);

}  // namespace javastrings
