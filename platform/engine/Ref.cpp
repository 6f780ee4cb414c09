#include "Ref.h"

#include <algorithm>
#include <cassert>

namespace engine {

void Ref::retain() {
    assert(refs_ > 0);
    ++refs_;
}

void Ref::release() {
    assert(refs_ > 0);
    if (--refs_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::current().add(this);
    return this;
}

AutoreleasePool& AutoreleasePool::current() {
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::add(Ref* object) { objects_.push_back(object); }

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

void AutoreleasePool::drain() {
    // Releasing may autorelease more objects; those wait for the next drain.
    // The two lists trade places and keep their storage: a busy frame's list
    // is not grown anew and freed at every drain.
    std::vector<Ref*> batch = std::move(spare_);
    batch.clear();
    batch.swap(objects_);
    for (Ref* object : batch) object->release();
    batch.clear();
    if (batch.capacity() > spare_.capacity()) spare_ = std::move(batch);
}

}  // namespace engine
