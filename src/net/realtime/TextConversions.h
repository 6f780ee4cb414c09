#pragma once

#include <cstddef>

// Conversions between UTF-8 and the client's wide text (4-byte elements holding
// UTF-16 units), and the wide string routines used on raw buffers.
//
// Choices made here:
// - Invalid UTF-8 decodes to one U+FFFD per maximal invalid subpart (the
//   Unicode "best practice" also used by browsers), so every byte is accounted
//   for and no input stops the decoder. A NUL byte ends the text.
// - A decoder's output never needs more units than there are input bytes, so
//   callers size wide buffers as byte count + 1.
// - Encoding takes an element above 0xFFFF (a 32-bit wchar_t code point) as
//   its own code point. It stops at the first unpaired surrogate, at an
//   element above U+10FFFF and at a 0 element; SizeOfWStrAsUTF8 stops at the
//   same place.
// - Outputs never end in a cut sequence: when the output is too small, the
//   last whole character that fits ends it.
namespace RT {

// Decodes up to byteCount bytes into out (room for outCount elements, the
// terminating 0 included). Returns the number of units written before the 0.
std::size_t UTF82Unicode(const char* bytes, std::size_t byteCount, wchar_t* out, std::size_t outCount);
std::size_t ANSI2Unicode(const char* text, wchar_t* out, std::size_t outCount);
// Encodes count elements into out (room for outSize bytes, the terminating 0
// included). Returns the number of bytes written before the 0.
std::size_t Unicode2UTF8(const wchar_t* wide, std::size_t count, char* out, std::size_t outSize);
std::size_t Unicode2ANSI(const wchar_t* wide, char* out, std::size_t outSize);
// Bytes that Unicode2UTF8 produces for count elements, terminator not counted.
std::size_t SizeOfWStrAsUTF8(const wchar_t* wide, std::size_t count);
// Units that UTF82Unicode produces for byteCount bytes, terminator not counted.
std::size_t LengthOfUTF8AsWStr(const char* bytes, std::size_t byteCount);
// Code points by count of bytes that are not continuation bytes (10xxxxxx).
std::size_t utf8lenForSize(const char* bytes, std::size_t byteCount);
std::size_t utf8len(const char* text);

// The decimal integer at the start of the text: blanks skipped, an optional
// sign, digits up to the first other character; 0 without digits. Clamped to
// the int range.
int RT_wtoi(const wchar_t* wide);

// Byte-string namesakes on NUL-terminated 4-byte elements. A null text reads
// as the empty text.
std::size_t RT_wcslen(const wchar_t* text);
std::size_t RT_wcsnlen(const wchar_t* text, std::size_t max);
wchar_t* RT_wcscpy(wchar_t* dest, const wchar_t* src);
wchar_t* RT_wcscat(wchar_t* dest, const wchar_t* src);
// -1, 0 or 1; elements compared as signed 32-bit numbers.
int RT_wcscmp(const wchar_t* a, const wchar_t* b);
int RT_wcsncmp(const wchar_t* a, const wchar_t* b, std::size_t count);
const wchar_t* RT_wcschr(const wchar_t* text, wchar_t c);
const wchar_t* RT_wcsrchr(const wchar_t* text, wchar_t c);
// An empty needle is found at the start of a non-empty text; nothing is found
// in an empty text.
const wchar_t* RT_wcsstr(const wchar_t* text, const wchar_t* needle);
// printf-style formatting into count elements; always terminated when count
// is above 0. Returns the elements written, or -1 when the text was cut.
int RT_swprintf(wchar_t* out, std::size_t count, const wchar_t* format, ...);

}  // namespace RT
