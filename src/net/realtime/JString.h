#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "net/realtime/Base.h"

namespace RT {

class UTF8String;
class ANSIString;

static_assert(sizeof(wchar_t) == 4, "JString keeps 4-byte elements");

// The client's text: one UTF-16 unit per 4-byte element (a character above
// U+FFFF takes a surrogate pair), always followed by a 0 element. Built from
// UTF-8 (invalid bytes become U+FFFD, see TextConversions.h) or from wide text
// as it is.
//
// Choices made here: the conversions to pointers are explicit (cstr() is the
// everyday spelling), which keeps comparisons with literals unambiguous;
// operator[] is read-only and answers 0 at or past the end; toInt clamps to
// the int range; a char of 128 or more given to the char operations is an
// invalid UTF-8 byte and so stands for U+FFFD.
class JString : public ToString {
public:
    JString();
    explicit JString(unsigned capacity);
    JString(const wchar_t* text);
    JString(const char* utf8);
    // Decodes byteCount bytes of UTF-8 (a NUL byte ends the text).
    JString(const char* utf8, std::size_t byteCount);
    JString(const std::string& utf8) : JString(utf8.data(), utf8.size()) {}
    JString(const UTF8String& text);
    JString(const ANSIString& text);
    JString(const JString& other);
    JString(JString&& other) noexcept;
    ~JString() override;

    JString& operator=(const JString& other);
    JString& operator=(JString&& other) noexcept;
    JString& operator=(const wchar_t* text);
    JString& operator=(const char* utf8);
    JString& operator=(const UTF8String& text);
    JString& operator=(const ANSIString& text);
    JString& operator=(bool value);
    JString& operator=(char value);
    JString& operator=(signed char value);
    JString& operator=(unsigned char value);
    JString& operator=(wchar_t value);
    JString& operator=(short value);
    JString& operator=(unsigned short value);
    JString& operator=(int value);
    JString& operator=(unsigned int value);
    JString& operator=(long value);
    JString& operator=(unsigned long value);
    JString& operator=(long long value);
    JString& operator=(unsigned long long value);
    JString& operator=(float value);
    JString& operator=(double value);
    JString& operator=(long double value);

    const wchar_t* cstr() const { return buffer_ ? buffer_.get() : kEmptyText; }
    explicit operator const wchar_t*() const { return cstr(); }
    wchar_t operator[](unsigned index) const { return index < length_ ? buffer_[index] : 0; }
    wchar_t charAt(unsigned index) const { return (*this)[index]; }
    unsigned length() const { return length_; }
    unsigned capacity() const { return capacity_; }
    bool empty() const { return length_ == 0; }

    UTF8String UTF8Representation() const;
    ANSIString ANSIRepresentation() const;
    int toInt() const;
    void ensureCapacity(unsigned elements);

    int compareTo(const JString& other) const;
    bool operator==(const JString& other) const { return equals(other); }
    bool operator!=(const JString& other) const { return !equals(other); }
    bool operator<(const JString& other) const { return compareTo(other) < 0; }
    bool operator<=(const JString& other) const { return compareTo(other) <= 0; }
    bool operator>(const JString& other) const { return compareTo(other) > 0; }
    bool operator>=(const JString& other) const { return compareTo(other) >= 0; }
    bool equals(const JString& other) const;
    bool equalsIgnoreCase(const JString& other) const;

    // Indexes count elements; -1 is not found.
    int indexOf(wchar_t c, unsigned from = 0) const;
    int indexOf(char c, unsigned from = 0) const;
    int indexOf(const JString& text, unsigned from = 0) const;
    int lastIndexOf(wchar_t c) const;
    int lastIndexOf(wchar_t c, unsigned from) const;
    int lastIndexOf(char c) const;
    int lastIndexOf(char c, unsigned from) const;
    int lastIndexOf(const JString& text) const;
    int lastIndexOf(const JString& text, unsigned from) const;
    bool startsWith(const JString& text, unsigned offset = 0) const;
    bool endsWith(const JString& text) const;

    JString& operator+=(const JString& other) { return concat(other); }
    JString& concat(const JString& other);

    // Elements from min(a, b) up to max(a, b); empty past the end.
    JString substring(unsigned a, unsigned b) const;
    JString substring(unsigned a) const;
    JString toUpperCase() const;
    JString toLowerCase() const;
    JString replace(wchar_t from, wchar_t to) const;
    JString replace(char from, char to) const;
    JString replace(const JString& from, const JString& to) const;
    // Without leading and trailing blanks (code 32 only).
    JString trim() const;
    // Empty when start + count runs past the end.
    JString deleteChars(unsigned start, unsigned count) const;

    JString typeToString() const override;
    using ToString::toString;
    JString& toString(JString& out, bool withTypes = false) const override;

private:
    void assignElements(const wchar_t* text, unsigned count);
    void assignUTF8(const char* bytes, std::size_t byteCount);
    void assignASCII(const char* text);
    void reserveExactly(unsigned capacity);

    static constexpr wchar_t kEmptyText[1] = {0};

    // Null while the capacity is 0: empty and moved-from strings own nothing.
    std::unique_ptr<wchar_t[]> buffer_;
    unsigned capacity_ = 0;
    unsigned length_ = 0;
};

JString operator+(const JString& a, const JString& b);
JString operator+(const JString& a, char c);

}  // namespace RT
