#pragma once

#include <vector>

namespace engine {

// Intrusively reference-counted base of every engine object. A new object
// starts with one reference; autorelease hands that reference to the current
// pool, which gives it back at the end of the frame.
class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref() = default;

    void retain();
    void release();
    Ref* autorelease();
    unsigned referenceCount() const { return refs_; }

private:
    unsigned refs_ = 1;
};

// Objects handed over by autorelease, released when drained. The director
// drains it at the end of every frame.
class AutoreleasePool {
public:
    static AutoreleasePool& current();
    void add(Ref* object);
    void drain();
    bool contains(const Ref* object) const;
    std::size_t size() const { return objects_.size(); }

private:
    std::vector<Ref*> objects_;
    std::vector<Ref*> spare_;  // empty; storage for the next drain
};

// Retains in a typed way: `retained(p)` returns p after retaining it.
template <class T>
T* retained(T* object) {
    if (object) object->retain();
    return object;
}

// Hands a new object's first reference to the pool: `return autoreleased(new T())`.
template <class T>
T* autoreleased(T* object) {
    object->autorelease();
    return object;
}

// Releases *slot (if any) and stores the new object retained.
template <class T, class U>
void assignRetained(T*& slot, U* object) {
    if (object) object->retain();
    if (slot) slot->release();
    slot = object;
}

template <class T>
void releaseAndNull(T*& slot) {
    if (slot) {
        T* old = slot;
        slot = nullptr;
        old->release();
    }
}

// Owning smart handle for engine objects held by plain C++ code.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* object) : p_(retained(object)) {}
    RefPtr(const RefPtr& other) : p_(retained(other.p_)) {}
    RefPtr(RefPtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    ~RefPtr() { releaseAndNull(p_); }
    RefPtr& operator=(const RefPtr& other) {
        assignRetained(p_, other.p_);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept {
        if (this != &other) {
            releaseAndNull(p_);
            p_ = other.p_;
            other.p_ = nullptr;
        }
        return *this;
    }
    RefPtr& operator=(T* object) {
        assignRetained(p_, object);
        return *this;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

}  // namespace engine
