/*
 * Looks up, inserts, removes, compares and prints key-value pairs held in one vector. Key searches
 * all go through indexOf, so a lookup, a put and a removal each cost a linear scan. A put erases
 * before it appends, which shifts later entries and may reallocate, so a pointer from getValue is
 * good only until the next put or remove.
 */
#include "net/realtime/Hashtable.h"

#include <utility>

namespace RT {

Object& Hashtable::fallback() {
    Base::debugReturn(JString(L"JVectorBase: Index Out Of Bounds"));
    static Object empty;
    // A write made through operator[] with a bad index lands in this object and is wiped here by
    // the next bad access, so it never reaches an entry.
    empty = Object();
    return empty;
}

int Hashtable::indexOf(const Object& key) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (haveSameKey(entries_[i].key, key)) return static_cast<int>(i);
    return -1;
}

bool Hashtable::holds(const Object* value) const {
    // An empty vector may have no storage, so there is no address range to compare with.
    if (entries_.empty()) return false;
    const auto* first = reinterpret_cast<const unsigned char*>(entries_.data());
    const auto* at = reinterpret_cast<const unsigned char*>(value);
    return at >= first && at < first + entries_.size() * sizeof(Entry);
}

void Hashtable::put(const Object& key, const Object& value) {
    // Copy first: key or value may be an entry of this table.
    put(Object(key), Object(value));
}

void Hashtable::put(Object&& key, Object&& value) {
    // The recursion ends after one step, because the temporaries lie outside the entries.
    if (holds(&key) || holds(&value)) {
        put(Object(key), Object(value));  // removing the old entry would move them
        return;
    }
    remove(key);
    entries_.push_back(Entry{std::move(key), std::move(value)});
}

void Hashtable::put(const Hashtable& other) {
    if (&other == this) return;  // every entry would replace itself in place
    // Keys present in both tables move to the end: {a=1, b=2} after putting {a=3} is {b=2, a=3}.
    for (const Entry& entry : other.entries_) put(entry.key, entry.value);
}

const Object* Hashtable::getValue(const Object& key) const {
    const int i = indexOf(key);
    return i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)].value;
}

Object* Hashtable::getValue(const Object& key) {
    const int i = indexOf(key);
    return i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)].value;
}

void Hashtable::remove(const Object& key) {
    const int i = indexOf(key);
    // Later entries move down one slot, so an index held by a caller shifts too.
    if (i >= 0) entries_.erase(entries_.begin() + i);
}

JVector<Object> Hashtable::keys() const {
    JVector<Object> out;
    for (const Entry& entry : entries_) out.addElement(entry.key);
    return out;
}

bool Hashtable::operator==(const Hashtable& other) const {
    if (entries_.size() != other.entries_.size()) return false;
    // Position counts: {a=1, b=2} and {b=2, a=1} are unequal.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!(entries_[i].key == other.entries_[i].key) || !(entries_[i].value == other.entries_[i].value))
            return false;
    return true;
}

JString& Hashtable::toString(JString& out, bool withTypes) const {
    out += JString(L"{");
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (i) out += JString(L", ");
        entries_[i].key.toString(out, withTypes);
        out += JString(L"=");
        entries_[i].value.toString(out, withTypes);
    }
    return out += JString(L"}");
}

}  // namespace RT
