#include "net/realtime/Hashtable.h"

#include <utility>

namespace RT {

int Hashtable::indexOf(const Object& key) const {
    for (unsigned i = 0; i < keys_.size(); ++i)
        if (haveSameKey(keys_[i], key)) return static_cast<int>(i);
    return -1;
}

void Hashtable::put(const Object& key, const Object& value) {
    // Copy first: key or value may be an entry of this table.
    Object k(key), v(value);
    remove(k);
    keys_.addElement(std::move(k));
    values_.addElement(std::move(v));
}

void Hashtable::put(const Hashtable& other) {
    if (&other == this) return;  // every entry would replace itself in place
    for (unsigned i = 0; i < other.size(); ++i) put(other.keys_[i], other.values_[i]);
}

const Object* Hashtable::getValue(const Object& key) const {
    const int i = indexOf(key);
    return i < 0 ? nullptr : &values_[static_cast<unsigned>(i)];
}

Object* Hashtable::getValue(const Object& key) {
    const int i = indexOf(key);
    return i < 0 ? nullptr : &values_[static_cast<unsigned>(i)];
}

void Hashtable::remove(const Object& key) {
    const int i = indexOf(key);
    if (i < 0) return;
    keys_.removeElementAt(static_cast<unsigned>(i));
    values_.removeElementAt(static_cast<unsigned>(i));
}

void Hashtable::removeAllElements() {
    keys_.removeAllElements();
    values_.removeAllElements();
}

JString& Hashtable::toString(JString& out, bool withTypes) const {
    out += JString(L"{");
    for (unsigned i = 0; i < size(); ++i) {
        if (i) out += JString(L", ");
        keys_[i].toString(out, withTypes);
        out += JString(L"=");
        values_[i].toString(out, withTypes);
    }
    return out += JString(L"}");
}

}  // namespace RT
