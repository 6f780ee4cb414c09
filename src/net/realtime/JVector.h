#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "net/realtime/Base.h"
#include "net/realtime/JString.h"

namespace RT {

// Growable vector of owned heap elements. Elements keep their addresses while
// others are appended. The capacity grows by capacityIncrement slots when full.
//
// Choice made here: an access at or past the size reports "JVectorBase: Index
// Out Of Bounds" and answers a shared default element (reset on every such
// access), never memory outside the elements.
template <typename Etype>
class JVectorBase : public Base {
public:
    explicit JVectorBase(unsigned initialCapacity = 40, unsigned capacityIncrement = 10)
        : capacity_(initialCapacity), capacityIncrement_(capacityIncrement ? capacityIncrement : 1) {}
    JVectorBase(const JVectorBase& other) : capacity_(other.capacity_), capacityIncrement_(other.capacityIncrement_) {
        items_.reserve(other.items_.size());
        for (const auto& item : other.items_) items_.push_back(std::make_unique<Etype>(*item));
    }
    JVectorBase(JVectorBase&& other) noexcept = default;
    JVectorBase& operator=(const JVectorBase& other) {
        if (this != &other) {
            std::vector<std::unique_ptr<Etype>> items;
            items.reserve(other.items_.size());
            for (const auto& item : other.items_) items.push_back(std::make_unique<Etype>(*item));
            items_ = std::move(items);
            capacity_ = other.capacity_;
            capacityIncrement_ = other.capacityIncrement_;
        }
        return *this;
    }
    JVectorBase& operator=(JVectorBase&& other) noexcept = default;
    ~JVectorBase() override = default;

    unsigned size() const { return static_cast<unsigned>(items_.size()); }
    unsigned capacity() const { return capacity_; }
    unsigned getCapacityIncrement() const { return capacityIncrement_; }
    bool isEmpty() const { return items_.empty(); }

    void addElement(const Etype& element) { append(std::make_unique<Etype>(element)); }
    void addElement(Etype&& element) { append(std::make_unique<Etype>(std::move(element))); }
    // Closes the gap; an index outside the vector changes nothing.
    void removeElementAt(unsigned index) {
        if (verifyIndex(index)) items_.erase(items_.begin() + index);
    }
    // Deletes every element and keeps the capacity.
    void removeAllElements() { items_.clear(); }

    bool verifyIndex(unsigned index) const {
        if (index < items_.size()) return true;
        Base::debugReturn(JString(L"JVectorBase: Index Out Of Bounds"));
        return false;
    }
    const Etype& operator[](unsigned index) const { return verifyIndex(index) ? *items_[index] : fallback(); }
    Etype& operator[](unsigned index) { return verifyIndex(index) ? *items_[index] : fallback(); }
    const Etype& getElementAt(unsigned index) const { return (*this)[index]; }

    bool operator==(const JVectorBase& other) const {
        if (items_.size() != other.items_.size()) return false;
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (!(*items_[i] == *other.items_[i])) return false;
        return true;
    }
    bool operator!=(const JVectorBase& other) const { return !(*this == other); }

private:
    // capacity() follows the slot rule above; the storage itself grows
    // geometrically, so long vectors are not copied every ten appends.
    void append(std::unique_ptr<Etype> element) {
        if (items_.size() >= capacity_) capacity_ += capacityIncrement_;
        items_.push_back(std::move(element));
    }
    static Etype& fallback() {
        static Etype empty;
        empty = Etype();
        return empty;
    }

    std::vector<std::unique_ptr<Etype>> items_;
    unsigned capacity_;
    unsigned capacityIncrement_;
};

template <typename Etype>
class JVector : public JVectorBase<Etype> {
public:
    using JVectorBase<Etype>::JVectorBase;

    JString typeToString() const override { return JString(L"(JVector)"); }
    using ToString::toString;
    // "[" + the elements' texts separated by ", " + "]".
    JString& toString(JString& out, bool withTypes = false) const override {
        out += JString(L"[");
        for (unsigned i = 0; i < this->size(); ++i) {
            if (i) out += JString(L", ");
            (*this)[i].toString(out, withTypes);
        }
        return out += JString(L"]");
    }
};

}  // namespace RT
