/*
 * Stores wide text in an owned buffer with a length and a capacity, and builds searching,
 * comparing and editing on top. Text comes in through assignElements for wide units or assignUTF8
 * for bytes, and numbers are printed to ASCII first and take the second path. Capacity leaves out
 * the terminator, so a buffer has capacity + 1 units. A string of capacity 0 may have no buffer at
 * all, so code that writes to the buffer directly must first know that one exists. The searching
 * and cutting methods answer a bad range with -1, false or an empty string.
 */
#include "net/realtime/JString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "net/realtime/TextConversions.h"
#include "net/realtime/UTF8String.h"

namespace RT {
namespace {

// The unit a single byte stands for when decoded as UTF-8.
wchar_t unitOfByte(char c) {
    // The cast keeps bytes from 0x80 up from turning negative where char is signed. Such a byte is
    // never a whole UTF-8 character by itself, hence U+FFFD.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 ? static_cast<wchar_t>(byte) : static_cast<wchar_t>(0xFFFD);
}

wchar_t asciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? c + (L'a' - L'A') : c; }
wchar_t asciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? c - (L'a' - L'A') : c; }

template <class... Args>
std::string format(const char* fmt, Args... args) {
    // The first call only measures. The second writes the text, with its terminator falling on the
    // one std::string already keeps after its last character.
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    if (n <= 0) return {};
    std::string text(static_cast<std::size_t>(n), '\0');
    std::snprintf(text.data(), text.size() + 1, fmt, args...);
    return text;
}

}  // namespace

JString::JString() = default;

// Capacity 0 allocates nothing, which keeps empty strings cheap.
JString::JString(unsigned capacity) : capacity_(capacity) {
    if (capacity == 0) return;
    buffer_.reset(new wchar_t[capacity + 1]);
    buffer_[0] = 0;
}

// Delegating to the capacity constructor first gives the assignment a valid empty string to work
// on.
JString::JString(const wchar_t* text) : JString(0u) { *this = text; }

JString::JString(const char* utf8) : JString(0u) { *this = utf8; }

JString::JString(const char* utf8, std::size_t byteCount) : JString(0u) { assignUTF8(utf8, byteCount); }

JString::JString(const UTF8String& text) : JString(text.cstr()) {}

JString::JString(const ANSIString& text) : JString(text.cstr()) {}

JString::JString(const JString& other) : JString(other.length_) { assignElements(other.cstr(), other.length_); }

JString::JString(JString&& other) noexcept
    : buffer_(std::move(other.buffer_)), capacity_(other.capacity_), length_(other.length_) {
    // The moved-from string stays a valid empty string.
    other.capacity_ = 0;
    other.length_ = 0;
}

JString::~JString() = default;

JString& JString::operator=(const JString& other) {
    if (this != &other) assignElements(other.cstr(), other.length_);
    return *this;
}

// Swapping hands the old text to other instead of freeing it, so after a move assignment other is
// not empty, unlike after the move constructor.
JString& JString::operator=(JString&& other) noexcept {
    if (this != &other) {
        std::swap(buffer_, other.buffer_);
        std::swap(capacity_, other.capacity_);
        std::swap(length_, other.length_);
    }
    return *this;
}

JString& JString::operator=(const wchar_t* text) {
    // Text may be a tail of this string's own buffer: it is then no longer than the capacity, and
    // the overlapping move copes with it.
    assignElements(text, static_cast<unsigned>(RT_wcslen(text)));
    return *this;
}

JString& JString::operator=(const char* utf8) {
    assignUTF8(utf8, utf8 ? std::strlen(utf8) : 0);
    return *this;
}

JString& JString::operator=(const UTF8String& text) { return *this = text.cstr(); }
JString& JString::operator=(const ANSIString& text) { return *this = text.cstr(); }

JString& JString::operator=(bool value) {
    assignASCII(value ? "true" : "false");
    return *this;
}

JString& JString::operator=(char value) {
    const wchar_t unit = unitOfByte(value);
    // A NUL gives the empty string, since a 0 unit inside the text would end it early for readers
    // of cstr().
    assignElements(&unit, unit ? 1 : 0);
    return *this;
}

JString& JString::operator=(wchar_t value) {
    assignElements(&value, value ? 1 : 0);
    return *this;
}

// The signed and unsigned char forms print a number while plain char stores a character: a signed
// char of 65 gives "65", a char of 65 gives "A".
JString& JString::operator=(signed char value) {
    assignASCII(format("%d", value).c_str());
    return *this;
}
JString& JString::operator=(unsigned char value) {
    assignASCII(format("%u", value).c_str());
    return *this;
}
JString& JString::operator=(short value) {
    assignASCII(format("%hd", value).c_str());
    return *this;
}
JString& JString::operator=(unsigned short value) {
    assignASCII(format("%hu", value).c_str());
    return *this;
}
JString& JString::operator=(int value) {
    assignASCII(format("%d", value).c_str());
    return *this;
}
JString& JString::operator=(unsigned int value) {
    assignASCII(format("%u", value).c_str());
    return *this;
}
JString& JString::operator=(long value) {
    assignASCII(format("%ld", value).c_str());
    return *this;
}
JString& JString::operator=(unsigned long value) {
    assignASCII(format("%lu", value).c_str());
    return *this;
}
JString& JString::operator=(long long value) {
    assignASCII(format("%lld", value).c_str());
    return *this;
}
JString& JString::operator=(unsigned long long value) {
    assignASCII(format("%llu", value).c_str());
    return *this;
}
// The %f format prints six decimals, so 1.5f becomes "1.500000", with the decimal separator of the
// current C locale.
JString& JString::operator=(float value) {
    assignASCII(format("%f", static_cast<double>(value)).c_str());
    return *this;
}
JString& JString::operator=(double value) {
    assignASCII(format("%f", value).c_str());
    return *this;
}
JString& JString::operator=(long double value) {
    assignASCII(format("%Lf", value).c_str());
    return *this;
}

// Needs a capacity of at least length_. The copy takes length_ + 1 units to bring the terminator
// along, and the old buffer lives until that is done.
void JString::reserveExactly(unsigned capacity) {
    std::unique_ptr<wchar_t[]> grown(new wchar_t[capacity + 1]);
    std::copy(cstr(), cstr() + length_ + 1, grown.get());
    buffer_ = std::move(grown);
    capacity_ = capacity;
}

void JString::assignElements(const wchar_t* text, unsigned count) {
    if (count > capacity_) {
        // text may point into our own buffer only when count <= length_, so
        // replacing the buffer first is safe.
        buffer_.reset(new wchar_t[count + 1]);
        // Set only after the allocation has succeeded, so a throwing new leaves the string as it
        // was.
        capacity_ = count;
    }
    length_ = count;
    // No buffer at this point means that count and capacity are both 0, and there is nothing to
    // terminate.
    if (!buffer_) return;
    if (count) std::memmove(buffer_.get(), text, count * sizeof(wchar_t));
    buffer_[count] = 0;
}

void JString::assignUTF8(const char* bytes, std::size_t byteCount) {
    if (!bytes) byteCount = 0;
    // Never more units than bytes: size from the byte count.
    const auto capacity = static_cast<unsigned>(std::min<std::size_t>(byteCount, 0xFFFFFFFEu));
    if (capacity > capacity_) {
        buffer_.reset(new wchar_t[capacity + 1]);
        capacity_ = capacity;
    }
    length_ =
        buffer_ ? static_cast<unsigned>(UTF82Unicode(bytes, capacity, buffer_.get(), std::size_t{capacity} + 1)) : 0;
}

void JString::assignASCII(const char* text) { assignUTF8(text, std::strlen(text)); }

UTF8String JString::UTF8Representation() const { return UTF8String(*this); }

ANSIString JString::ANSIRepresentation() const { return ANSIString(*this); }

int JString::toInt() const { return RT_wtoi(cstr()); }

void JString::ensureCapacity(unsigned elements) {
    // Never shrinks. Calling this before a run of appends spares concat a reallocation on each
    // one.
    if (elements > capacity_) reserveExactly(elements);
}

int JString::compareTo(const JString& other) const {
    // With an empty string on either side n is 0, so a missing buffer is not touched.
    const unsigned n = std::min(length_, other.length_);
    for (unsigned i = 0; i < n; ++i)
        if (buffer_[i] != other.buffer_[i]) return buffer_[i] < other.buffer_[i] ? -1 : 1;
    if (length_ == other.length_) return 0;
    // When one string is a prefix of the other, the shorter sorts first: "ab" against "abc" gives
    // -1. Order is by unit value, so "B" comes before "a".
    return length_ < other.length_ ? -1 : 1;
}

bool JString::equals(const JString& other) const {
    // The length test has to come first, because std::equal is given no end for the second range.
    return length_ == other.length_ && std::equal(cstr(), cstr() + length_, other.cstr());
}

// Folds A to Z only, so accented letters that differ in case count as different.
bool JString::equalsIgnoreCase(const JString& other) const {
    if (length_ != other.length_) return false;
    for (unsigned i = 0; i < length_; ++i)
        if (asciiLower(buffer_[i]) != asciiLower(other.buffer_[i])) return false;
    return true;
}

int JString::indexOf(wchar_t c, unsigned from) const {
    for (unsigned i = from; i < length_; ++i)
        if (buffer_[i] == c) return static_cast<int>(i);
    return -1;
}

// A byte of 0x80 or above searches for U+FFFD, the unit the char assignment would have stored for
// it.
int JString::indexOf(char c, unsigned from) const { return indexOf(unitOfByte(c), from); }

int JString::indexOf(const JString& text, unsigned from) const {
    // Testing from first keeps the subtraction from wrapping. An empty text is found at from
    // itself, but not in an empty string.
    if (from >= length_ || text.length_ > length_ - from) return -1;
    for (unsigned i = from; i + text.length_ <= length_; ++i)
        if (std::equal(text.cstr(), text.cstr() + text.length_, cstr() + i)) return static_cast<int>(i);
    return -1;
}

int JString::lastIndexOf(wchar_t c) const { return length_ ? lastIndexOf(c, length_ - 1) : -1; }

int JString::lastIndexOf(wchar_t c, unsigned from) const {
    if (from >= length_) return -1;
    // Testing before decrementing lets an unsigned index reach 0 and stop: from 2 visits 2, 1, 0.
    for (unsigned i = from + 1; i-- > 0;)
        if (buffer_[i] == c) return static_cast<int>(i);
    return -1;
}

int JString::lastIndexOf(char c) const { return lastIndexOf(unitOfByte(c)); }
int JString::lastIndexOf(char c, unsigned from) const { return lastIndexOf(unitOfByte(c), from); }

int JString::lastIndexOf(const JString& text) const {
    // An empty text is never found here, unlike in indexOf.
    if (text.length_ == 0 || text.length_ > length_) return -1;
    return lastIndexOf(text, length_ - text.length_);
}

int JString::lastIndexOf(const JString& text, unsigned from) const {
    if (text.length_ == 0 || from >= length_ || text.length_ > length_) return -1;
    // The latest start is clamped so that the text still fits: "na" in "banana" from 5 starts at
    // min(5, 4) and matches at 4.
    for (unsigned i = std::min(from, length_ - text.length_) + 1; i-- > 0;)
        if (std::equal(text.cstr(), text.cstr() + text.length_, cstr() + i)) return static_cast<int>(i);
    return -1;
}

bool JString::startsWith(const JString& text, unsigned offset) const {
    // An offset equal to the length is allowed, and an empty text matches there.
    if (offset > length_ || text.length_ > length_ - offset) return false;
    return std::equal(text.cstr(), text.cstr() + text.length_, cstr() + offset);
}

bool JString::endsWith(const JString& text) const {
    return text.length_ <= length_ && startsWith(text, length_ - text.length_);
}

JString& JString::concat(const JString& other) {
    // Read before length_ changes, since other.length_ is the same field when a string is appended
    // to itself.
    const unsigned added = other.length_;
    if (added == 0) return *this;
    const unsigned total = length_ + added;
    // Copy first: other may be this string.
    std::unique_ptr<wchar_t[]> grown;
    if (total > capacity_) {
        // Grows to exactly the new total with no spare room, so the next append usually
        // reallocates again.
        grown.reset(new wchar_t[total + 1]);
        std::copy(cstr(), cstr() + length_, grown.get());
        std::copy(other.cstr(), other.cstr() + added, grown.get() + length_);
        buffer_ = std::move(grown);
        capacity_ = total;
    } else {
        // Enough capacity for at least one added unit implies a buffer. The old terminator is
        // overwritten, so a new one is set below.
        std::memmove(buffer_.get() + length_, other.cstr(), added * sizeof(wchar_t));
    }
    buffer_[total] = 0;
    length_ = total;
    return *this;
}

JString JString::substring(unsigned a, unsigned b) const {
    // The bounds may come in either order and the upper one is exclusive: substring(4, 1) of
    // "banana" is "ana". An upper bound past the end gives an empty string instead of being
    // clamped.
    const unsigned low = std::min(a, b), high = std::max(a, b);
    JString out;
    if (high <= length_) out.assignElements(cstr() + low, high - low);
    return out;
}

JString JString::substring(unsigned a) const { return a <= length_ ? substring(a, length_) : JString(); }

JString JString::toUpperCase() const {
    JString out(*this);
    for (unsigned i = 0; i < out.length_; ++i) out.buffer_[i] = asciiUpper(out.buffer_[i]);
    return out;
}

JString JString::toLowerCase() const {
    JString out(*this);
    for (unsigned i = 0; i < out.length_; ++i) out.buffer_[i] = asciiLower(out.buffer_[i]);
    return out;
}

JString JString::replace(wchar_t from, wchar_t to) const {
    JString out(*this);
    if (to == 0) return out;  // a 0 element would cut the text
    for (unsigned i = 0; i < out.length_; ++i)
        if (out.buffer_[i] == from) out.buffer_[i] = to;
    return out;
}

JString JString::replace(char from, char to) const { return replace(unitOfByte(from), unitOfByte(to)); }

JString JString::replace(const JString& from, const JString& to) const {
    // An empty pattern would match at every position without moving i forward, and the loop would
    // not end.
    if (from.length_ == 0) return *this;
    std::vector<wchar_t> text;
    text.reserve(length_);
    for (unsigned i = 0; i < length_;) {
        // Matches are taken left to right without overlap, and inserted text is not searched
        // again: replacing "aa" by "b" in "aaa" gives "ba".
        if (startsWith(from, i)) {
            text.insert(text.end(), to.cstr(), to.cstr() + to.length_);
            i += from.length_;
        } else {
            text.push_back(buffer_[i++]);
        }
    }
    JString out;
    out.assignElements(text.data(), static_cast<unsigned>(text.size()));
    return out;
}

// Strips spaces only; tabs and line breaks stay. In a string of spaces begin reaches end and the
// result is empty.
JString JString::trim() const {
    unsigned begin = 0, end = length_;
    while (begin < end && buffer_[begin] == L' ') ++begin;
    while (end > begin && buffer_[end - 1] == L' ') --end;
    return substring(begin, end);
}

JString JString::deleteChars(unsigned start, unsigned count) const {
    // A range that doesn't fit gives an empty string, not the unchanged text. Deleting everything
    // must leave here too, because a result of capacity 0 has no buffer for the writes below.
    if (start > length_ || count > length_ - start || count == length_) return JString();
    JString out(length_ - count);
    std::copy(cstr(), cstr() + start, out.buffer_.get());
    // For "banana" with start 1 and count 2, "b" is followed by the units from 3 on, giving
    // "bana".
    std::copy(cstr() + start + count, cstr() + length_, out.buffer_.get() + start);
    out.length_ = length_ - count;
    out.buffer_[out.length_] = 0;
    return out;
}

JString JString::typeToString() const { return JString(L"(JString)"); }

// Appends to out instead of replacing it, and ignores the type flag, so strings print bare either
// way.
JString& JString::toString(JString& out, bool) const { return out += *this; }

JString operator+(const JString& a, const JString& b) {
    JString out(a);
    out += b;
    return out;
}

JString operator+(const JString& a, char c) {
    JString tail;
    // Going through the char assignment means that a NUL appends nothing and a byte of 0x80 or
    // above appends U+FFFD.
    tail = c;
    return a + tail;
}

}  // namespace RT
