#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Ref.h"

namespace engine {

// A reference-counted string; plists hand every scalar over as one of these.
class String : public Ref {
public:
    static String* create(std::string_view text);
    explicit String(std::string text) : text_(std::move(text)) {}

    const std::string& getString() const { return text_; }
    const char* getCString() const { return text_.c_str(); }
    std::size_t length() const { return text_.size(); }
    // Leading number of the text, 0 when there is none.
    int intValue() const;
    float floatValue() const;
    double doubleValue() const;
    // "true"/"yes" (any case) or a non-zero leading number.
    bool boolValue() const;
    bool isEqual(const String* other) const { return other && other->text_ == text_; }

private:
    std::string text_;
};

// Ordered sequence of retained objects.
class Array : public Ref {
public:
    static Array* create();
    template <class... T>
    static Array* createWithObjects(T*... objects) {
        Array* a = create();
        (a->addObject(objects), ...);
        return a;
    }
    ~Array() override;

    std::size_t count() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    Ref* objectAtIndex(std::size_t index) const { return index < items_.size() ? items_[index] : nullptr; }
    Ref* lastObject() const { return items_.empty() ? nullptr : items_.back(); }
    void addObject(Ref* object);
    void insertObject(Ref* object, std::size_t index);
    void removeObject(Ref* object);  // first occurrence
    void removeObjectAtIndex(std::size_t index);
    void removeAllObjects();
    bool containsObject(const Ref* object) const;
    // npos when absent.
    std::size_t indexOfObject(const Ref* object) const;
    void exchangeObjectsAtIndices(std::size_t i, std::size_t j);

    const std::vector<Ref*>& items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    std::vector<Ref*> items_;
};

// Retaining map from text keys to objects, kept in insertion order so walks
// are repeatable. Integer keys are stored as their decimal text.
class Dictionary : public Ref {
public:
    static Dictionary* create();
    ~Dictionary() override;

    std::size_t count() const { return entries_.size(); }
    Ref* objectForKey(std::string_view key) const;
    Ref* objectForKey(int key) const { return objectForKey(std::to_string(key)); }
    // The value as a String, or null when it is absent or not one.
    const String* valueForKey(std::string_view key) const;
    // The value as a Dictionary or an Array, or null when it is absent or another kind.
    Dictionary* dictionaryForKey(std::string_view key) const;
    Array* arrayForKey(std::string_view key) const;
    void setObject(Ref* object, std::string_view key);  // replaces in place
    void setObject(Ref* object, int key) { setObject(object, std::to_string(key)); }
    // Adds an entry without looking for the key first, for a reader that
    // knows its keys are distinct (setObject looks at every entry).
    void appendObject(Ref* object, std::string key);
    void removeObjectForKey(std::string_view key);
    void removeAllObjects();
    std::vector<std::string> allKeys() const;

    const std::vector<std::pair<std::string, Ref*>>& entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, Ref*>> entries_;
};

}  // namespace engine
