#pragma once

#include <string>

#include "net/realtime/Base.h"
#include "net/realtime/JString.h"

namespace RT {

// A byte string whose text is UTF-8; the two kinds below differ only in name
// (both encode wide text as UTF-8).
class BaseCharString : public Base {
public:
    explicit operator const char*() const { return cstr(); }
    explicit operator JString() const { return JStringRepresentation(); }
    virtual const char* cstr() const = 0;
    virtual JString JStringRepresentation() const = 0;

    using ToString::toString;
    JString& toString(JString& out, bool withTypes = false) const override;
};

// UTF8String and ANSIString: an owned NUL-terminated byte text.
class UTF8String : public BaseCharString {
public:
    UTF8String() = default;
    UTF8String(const wchar_t* text);
    UTF8String(const JString& text);
    UTF8String(const char* bytes) : bytes_(bytes ? bytes : "") {}

    UTF8String& operator=(const wchar_t* text);
    UTF8String& operator=(const JString& text);
    UTF8String& operator=(const char* bytes);

    const char* cstr() const override { return bytes_.c_str(); }
    JString JStringRepresentation() const override { return JString(bytes_); }
    // Bytes before the terminator.
    std::size_t size() const { return bytes_.size(); }
    // Valid as long as this object is and its text is unchanged.
    explicit operator const wchar_t*() const;

private:
    std::string bytes_;
    mutable JString wide_;
    mutable bool wideReady_ = false;
};

class ANSIString : public BaseCharString {
public:
    ANSIString() = default;
    ANSIString(const wchar_t* text);
    ANSIString(const JString& text);
    ANSIString(const char* bytes) : bytes_(bytes ? bytes : "") {}

    ANSIString& operator=(const wchar_t* text);
    ANSIString& operator=(const JString& text);
    ANSIString& operator=(const char* bytes);

    const char* cstr() const override { return bytes_.c_str(); }
    JString JStringRepresentation() const override { return JString(bytes_); }
    std::size_t size() const { return bytes_.size(); }
    explicit operator const wchar_t*() const;

private:
    std::string bytes_;
    mutable JString wide_;
    mutable bool wideReady_ = false;
};

// The UTF-8 form of count wide elements (see TextConversions.h for where
// encoding stops).
std::string toUTF8(const wchar_t* wide, std::size_t count);

}  // namespace RT
