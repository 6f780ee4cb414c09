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

// An owned NUL-terminated byte text; UTF8String and ANSIString are its two
// names, each assignment answering its own type.
template <class Self>
class OwnedCharString : public BaseCharString {
public:
    OwnedCharString() = default;
    OwnedCharString(const wchar_t* text);
    OwnedCharString(const JString& text);
    OwnedCharString(const char* bytes) : bytes_(bytes ? bytes : "") {}

    Self& operator=(const wchar_t* text);
    Self& operator=(const JString& text);
    Self& operator=(const char* bytes);

    const char* cstr() const override { return bytes_.c_str(); }
    JString JStringRepresentation() const override { return JString(bytes_); }
    // Bytes before the terminator.
    std::size_t size() const { return bytes_.size(); }
    // Valid as long as this object is and its text is unchanged.
    explicit operator const wchar_t*() const;

private:
    Self& assign(std::string bytes);

    std::string bytes_;
    mutable JString wide_;
    mutable bool wideReady_ = false;
};

class UTF8String : public OwnedCharString<UTF8String> {
public:
    using OwnedCharString::OwnedCharString;
    using OwnedCharString::operator=;
};

class ANSIString : public OwnedCharString<ANSIString> {
public:
    using OwnedCharString::OwnedCharString;
    using OwnedCharString::operator=;
};

extern template class OwnedCharString<UTF8String>;
extern template class OwnedCharString<ANSIString>;

// The UTF-8 form of count wide elements (see TextConversions.h for where
// encoding stops).
std::string toUTF8(const wchar_t* wide, std::size_t count);

}  // namespace RT
