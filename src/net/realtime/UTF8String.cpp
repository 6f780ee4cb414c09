/*
 * Keeps text as UTF-8 bytes and makes a wide copy only when one is asked for. The assignment
 * operators here go through assign, which marks that copy stale, and the wide conversion rebuilds
 * it.
 */
#include "net/realtime/UTF8String.h"

#include "net/realtime/TextConversions.h"

namespace RT {

std::string toUTF8(const wchar_t* wide, std::size_t count) {
    // The measuring and encoding passes stop at the same element, so the size is exact.
    std::string bytes(SizeOfWStrAsUTF8(wide, count), '\0');
    // The string's own terminator slot takes the encoder's 0.
    Unicode2UTF8(wide, count, bytes.data(), bytes.size() + 1);
    return bytes;
}

// Appends to out; earlier content stays.
JString& BaseCharString::toString(JString& out, bool) const { return out += JStringRepresentation(); }

template <class Self>
OwnedCharString<Self>::OwnedCharString(const wchar_t* text) : bytes_(toUTF8(text, RT_wcslen(text))) {}

template <class Self>
OwnedCharString<Self>::OwnedCharString(const JString& text) : bytes_(toUTF8(text.cstr(), text.length())) {}

template <class Self>
Self& OwnedCharString<Self>::assign(std::string bytes) {
    bytes_ = std::move(bytes);
    wideReady_ = false;
    return static_cast<Self&>(*this);
}

template <class Self>
Self& OwnedCharString<Self>::operator=(const wchar_t* text) {
    return assign(toUTF8(text, RT_wcslen(text)));
}

template <class Self>
Self& OwnedCharString<Self>::operator=(const JString& text) {
    return assign(toUTF8(text.cstr(), text.length()));
}

template <class Self>
Self& OwnedCharString<Self>::operator=(const char* bytes) {
    return assign(bytes ? bytes : "");
}

template <class Self>
OwnedCharString<Self>::operator const wchar_t*() const {
    if (!wideReady_) {
        wide_ = JString(bytes_);
        wideReady_ = true;
    }
    // The pointer belongs to wide_, so a conversion after a new assignment can invalidate it.
    return wide_.cstr();
}

// The member templates are defined in this file, so other files link against these instantiations.
template class OwnedCharString<UTF8String>;
template class OwnedCharString<ANSIString>;

}  // namespace RT
