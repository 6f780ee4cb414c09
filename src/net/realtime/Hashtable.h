#pragma once

#include <utility>
#include <vector>

#include "net/realtime/Base.h"
#include "net/realtime/JVector.h"
#include "net/realtime/Object.h"

namespace RT {

// Table of typed keys to typed values, kept as one contiguous list of
// key-value entries in insertion order (which is also the order on the wire)
// and searched linearly by value equality: a byte key 5 and an int key 5 are
// two keys.
//
// Choice made here: an index at or past the size reports "JVectorBase: Index
// Out Of Bounds" and answers a shared null value (reset on every such access).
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
    // The same, taking the key and the value over.
    void put(Object&& key, Object&& value);
    // Puts every entry of other, in other's order.
    void put(const Hashtable& other);
    // The value of the first equal key, or null.
    const Object* getValue(const Object& key) const;
    Object* getValue(const Object& key);
    bool contains(const Object& key) const { return indexOf(key) >= 0; }
    // Removes the first equal key; nothing when there is none.
    void remove(const Object& key);
    void removeAllElements() { entries_.clear(); }
    unsigned size() const { return static_cast<unsigned>(entries_.size()); }
    // Copies of all keys in order.
    JVector<Object> keys() const;
    // The key and the value of entry index.
    const Object& getKeyAt(unsigned index) const { return index < entries_.size() ? entries_[index].key : fallback(); }
    const Object& operator[](unsigned index) const {
        return index < entries_.size() ? entries_[index].value : fallback();
    }
    Object& operator[](unsigned index) { return index < entries_.size() ? entries_[index].value : fallback(); }

    // Same entries in the same order.
    bool operator==(const Hashtable& other) const;
    bool operator!=(const Hashtable& other) const { return !(*this == other); }

    static bool haveSameKey(const Object& a, const Object& b) { return a == b; }

    JString typeToString() const override { return JString(L"(Hashtable)"); }
    using ToString::toString;
    // "{" key "=" value pairs separated by ", " "}".
    JString& toString(JString& out, bool withTypes = false) const override;

private:
    friend class GpOperation;  // builds tables from the wire without the put rule

    struct Entry {
        Entry() {}  // not value-initialised: no zeroing before the values' own constructors
        Entry(Object&& k, Object&& v) : key(std::move(k)), value(std::move(v)) {}
        Object key;
        Object value;
    };

    int indexOf(const Object& key) const;
    bool holds(const Object* value) const;
    static Object& fallback();

    std::vector<Entry> entries_;
};

}  // namespace RT
