#pragma once

#include "net/realtime/Base.h"
#include "net/realtime/JVector.h"
#include "net/realtime/Object.h"

namespace RT {

// Table of typed keys to typed values, kept as two parallel vectors in
// insertion order (which is also the order on the wire) and searched
// linearly by value equality: a byte key 5 and an int key 5 are two keys.
class Hashtable : public Base {
public:
    Hashtable() = default;
    Hashtable(const Hashtable&) = default;
    Hashtable(Hashtable&&) noexcept = default;
    Hashtable& operator=(const Hashtable&) = default;
    Hashtable& operator=(Hashtable&&) noexcept = default;
    ~Hashtable() override = default;

    // Stores copies; an equal key already present is removed first, so the
    // new pair always ends up last.
    void put(const Object& key, const Object& value);
    // Puts every entry of other, in other's order.
    void put(const Hashtable& other);
    // The value of the first equal key, or null.
    const Object* getValue(const Object& key) const;
    Object* getValue(const Object& key);
    bool contains(const Object& key) const { return indexOf(key) >= 0; }
    // Removes the first equal key; nothing when there is none.
    void remove(const Object& key);
    void removeAllElements();
    unsigned size() const { return keys_.size(); }
    // Copies of all keys in order.
    JVector<Object> keys() const { return keys_; }
    // The key and the value of entry index.
    const Object& getKeyAt(unsigned index) const { return keys_[index]; }
    const Object& operator[](unsigned index) const { return values_[index]; }
    Object& operator[](unsigned index) { return values_[index]; }

    // Same entries in the same order.
    bool operator==(const Hashtable& other) const { return keys_ == other.keys_ && values_ == other.values_; }
    bool operator!=(const Hashtable& other) const { return !(*this == other); }

    static bool haveSameKey(const Object& a, const Object& b) { return a == b; }

    JString typeToString() const override { return JString(L"(Hashtable)"); }
    using ToString::toString;
    // "{" key "=" value pairs separated by ", " "}".
    JString& toString(JString& out, bool withTypes = false) const override;

private:
    friend class GpOperation;  // builds tables from the wire without the put rule

    int indexOf(const Object& key) const;

    JVector<Object> keys_;
    JVector<Object> values_;
};

}  // namespace RT
