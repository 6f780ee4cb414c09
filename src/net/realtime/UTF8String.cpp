#include "net/realtime/UTF8String.h"

#include "net/realtime/TextConversions.h"

namespace RT {

std::string toUTF8(const wchar_t* wide, std::size_t count) {
    std::string bytes(SizeOfWStrAsUTF8(wide, count), '\0');
    // The string's own terminator slot takes the encoder's 0.
    Unicode2UTF8(wide, count, bytes.data(), bytes.size() + 1);
    return bytes;
}

JString& BaseCharString::toString(JString& out, bool) const { return out += JStringRepresentation(); }

UTF8String::UTF8String(const wchar_t* text) : bytes_(toUTF8(text, RT_wcslen(text))) {}
UTF8String::UTF8String(const JString& text) : bytes_(toUTF8(text.cstr(), text.length())) {}

UTF8String& UTF8String::operator=(const wchar_t* text) {
    bytes_ = toUTF8(text, RT_wcslen(text));
    wideReady_ = false;
    return *this;
}

UTF8String& UTF8String::operator=(const JString& text) {
    bytes_ = toUTF8(text.cstr(), text.length());
    wideReady_ = false;
    return *this;
}

UTF8String& UTF8String::operator=(const char* bytes) {
    bytes_ = bytes ? bytes : "";
    wideReady_ = false;
    return *this;
}

UTF8String::operator const wchar_t*() const {
    if (!wideReady_) {
        wide_ = JString(bytes_);
        wideReady_ = true;
    }
    return wide_.cstr();
}

ANSIString::ANSIString(const wchar_t* text) : bytes_(toUTF8(text, RT_wcslen(text))) {}
ANSIString::ANSIString(const JString& text) : bytes_(toUTF8(text.cstr(), text.length())) {}

ANSIString& ANSIString::operator=(const wchar_t* text) {
    bytes_ = toUTF8(text, RT_wcslen(text));
    wideReady_ = false;
    return *this;
}

ANSIString& ANSIString::operator=(const JString& text) {
    bytes_ = toUTF8(text.cstr(), text.length());
    wideReady_ = false;
    return *this;
}

ANSIString& ANSIString::operator=(const char* bytes) {
    bytes_ = bytes ? bytes : "";
    wideReady_ = false;
    return *this;
}

ANSIString::operator const wchar_t*() const {
    if (!wideReady_) {
        wide_ = JString(bytes_);
        wideReady_ = true;
    }
    return wide_.cstr();
}

}  // namespace RT
