/*
 * Implements the reference-counted string, array and dictionary. Array and Dictionary retain what
 * they are given and release it on removal or destruction, and they ignore null objects, except
 * that setting null in a dictionary removes the key. Removal takes the entry out of the container
 * before releasing the object, because a release may run a destructor that reaches the container
 * again. Dictionary lookups go through the entries in order, and the typed getters build on
 * objectForKey().
 */
#include "Containers.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace engine {

String* String::create(std::string_view text) {
    auto* s = new String(std::string(text));
    s->autorelease();
    return s;
}

// Parsing stops at the first character that doesn't fit: "12px" gives 12, "abc" gives 0.
int String::intValue() const { return static_cast<int>(std::strtol(text_.c_str(), nullptr, 10)); }
float String::floatValue() const { return std::strtof(text_.c_str(), nullptr); }
double String::doubleValue() const { return std::strtod(text_.c_str(), nullptr); }

bool String::boolValue() const {
    std::string lower;
    // The cast to unsigned char is needed because tolower() is undefined for negative values other
    // than EOF.
    for (char c : text_) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (lower == "true" || lower == "yes") return true;
    // Read as a double, so "0.5" is true although intValue() gives 0; "no" has no number and is
    // false.
    return doubleValue() != 0.0;
}

Array* Array::create() {
    auto* a = new Array();
    a->autorelease();
    return a;
}

Array::~Array() { removeAllObjects(); }

void Array::addObject(Ref* object) {
    if (!object) return;
    object->retain();
    items_.push_back(object);
}

void Array::insertObject(Ref* object, std::size_t index) {
    if (!object) return;
    object->retain();
    // An index past the end appends.
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(index, items_.size())), object);
}

void Array::removeObject(Ref* object) {
    auto it = std::find(items_.begin(), items_.end(), object);
    if (it == items_.end()) return;
    items_.erase(it);
    object->release();
}

void Array::removeObjectAtIndex(std::size_t index) {
    if (index >= items_.size()) return;
    Ref* object = items_[index];
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    object->release();
}

void Array::removeAllObjects() {
    // Emptying the member first means that code run by a release sees an empty array and can't
    // disturb this loop.
    std::vector<Ref*> old;
    old.swap(items_);
    for (Ref* object : old) object->release();
}

bool Array::containsObject(const Ref* object) const { return indexOfObject(object) != npos; }

std::size_t Array::indexOfObject(const Ref* object) const {
    auto it = std::find(items_.begin(), items_.end(), object);
    return it == items_.end() ? npos : static_cast<std::size_t>(it - items_.begin());
}

// Does nothing when either index is out of range.
void Array::exchangeObjectsAtIndices(std::size_t i, std::size_t j) {
    if (i < items_.size() && j < items_.size()) std::swap(items_[i], items_[j]);
}

Dictionary* Dictionary::create() {
    auto* d = new Dictionary();
    d->autorelease();
    return d;
}

Dictionary::~Dictionary() { removeAllObjects(); }

Ref* Dictionary::objectForKey(std::string_view key) const {
    for (const auto& [k, v] : entries_)
        if (k == key) return v;
    return nullptr;
}

const String* Dictionary::valueForKey(std::string_view key) const {
    // A missing key gives null, which the cast passes on as null.
    return dynamic_cast<const String*>(objectForKey(key));
}

Dictionary* Dictionary::dictionaryForKey(std::string_view key) const {
    return dynamic_cast<Dictionary*>(objectForKey(key));
}

Array* Dictionary::arrayForKey(std::string_view key) const { return dynamic_cast<Array*>(objectForKey(key)); }

void Dictionary::setObject(Ref* object, std::string_view key) {
    if (!object) {
        removeObjectForKey(key);
        return;
    }
    // Retained before the old value is released, so setting the same object again can't destroy it
    // in between.
    object->retain();
    for (auto& [k, v] : entries_) {
        if (k == key) {
            Ref* old = v;
            v = object;
            old->release();
            return;
        }
    }
    entries_.emplace_back(std::string(key), object);
}

// With a key already present, objectForKey() would keep finding the earlier entry and the new one
// would stay hidden behind it.
void Dictionary::appendObject(Ref* object, std::string key) {
    if (!object) return;
    object->retain();
    entries_.emplace_back(std::move(key), object);
}

void Dictionary::removeObjectForKey(std::string_view key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == key) {
            Ref* old = it->second;
            // Erasing invalidates the iterator, so the object is saved first and the loop is left
            // right after.
            entries_.erase(it);
            old->release();
            return;
        }
    }
}

void Dictionary::removeAllObjects() {
    std::vector<std::pair<std::string, Ref*>> old;
    old.swap(entries_);
    for (auto& entry : old) entry.second->release();
}

std::vector<std::string> Dictionary::allKeys() const {
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const auto& entry : entries_) keys.push_back(entry.first);
    return keys;
}

}  // namespace engine
