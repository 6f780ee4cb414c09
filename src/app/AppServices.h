#pragma once

#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

// What one run of the game owns: the operation layer, the profile and its
// sidebar, settings, music, the store wrapper, and start-up's screen factory
// and shell answers.
// Each is made on first use by its own class's accessor
// (ServerLib::getInstance, SettingsManager::sharedInstance, ...), so every
// layer reaches its services as before; the run only holds them, which it
// can do from below all of them.
//
// The application object owns the run. A test that makes no application gets
// a run on first use, and ends it with endUnowned. Ending a run destroys what
// it holds newest first: whatever an object used while it was being made was
// held before it, so it outlives it.
class AppServices {
public:
    // A new run is the current one until it ends.
    AppServices();
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // The run: the application's, or the one no application owns (made here
    // when there is none).
    static AppServices& current();
    // The run no application owns, to own it; a new one when there is none.
    static std::unique_ptr<AppServices> takeUnowned();
    // Ends the run no application owns (tests).
    static void endUnowned();

    // The object of the class the run holds, or null.
    template <class T>
    T* find() const {
        for (const Entry& e : entries_)
            if (e.type == typeid(T)) return static_cast<T*>(e.object.get());
        return nullptr;
    }
    // Takes the object, with how to destroy it; one held before of the same
    // class is destroyed first.
    template <class T, class Destroy>
    T* hold(T* object, Destroy destroy) {
        drop<T>();
        entries_.push_back(
            {typeid(T), std::shared_ptr<void>(object, [destroy](void* p) { destroy(static_cast<T*>(p)); })});
        return object;
    }
    template <class T>
    T* hold(std::unique_ptr<T> object) {
        return hold(object.release(), [](T* p) { delete p; });
    }
    // The held object of the class, made by `make` when there is none.
    template <class T, class Make, class Destroy>
    T* get(Make make, Destroy destroy) {
        if (T* held = find<T>()) return held;
        return hold(make(), destroy);
    }
    // Destroys the held object of the class now, if any.
    template <class T>
    void drop() {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->type != typeid(T)) continue;
            // Off the list before it goes, in case its destructor asks.
            std::shared_ptr<void> object = std::move(it->object);
            entries_.erase(it);
            return;
        }
    }

private:
    struct Entry {
        std::type_index type;
        std::shared_ptr<void> object;
    };
    std::vector<Entry> entries_;
    AppServices* outer_ = nullptr;
};
