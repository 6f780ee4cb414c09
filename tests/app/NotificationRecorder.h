#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/Callbacks.h"
#include "engine/NotificationCenter.h"
#include "engine/Ref.h"

// Observes one notification name for a test and keeps every object posted
// with it (retained), until it goes away.
class NotificationRecorder : public engine::Ref {
public:
    explicit NotificationRecorder(std::string name) : name_(std::move(name)) {
        engine::NotificationCenter::getInstance()->addObserver(
            this, engine::callfuncO_selector(&NotificationRecorder::heard), name_, nullptr);
    }
    ~NotificationRecorder() override { engine::NotificationCenter::getInstance()->removeAllObservers(this); }

    std::size_t count() const { return objects_.size(); }
    engine::Ref* last() const { return objects_.empty() ? nullptr : objects_.back().get(); }
    void clear() { objects_.clear(); }

private:
    void heard(engine::Ref* object) { objects_.emplace_back(object); }

    std::string name_;
    std::vector<engine::RefPtr<engine::Ref>> objects_;
};

// A recorder for each of the names, observing from the start.
class NotificationRecorders {
public:
    NotificationRecorders(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            auto* recorder = new NotificationRecorder(name);
            recorders_.emplace_back(name, recorder);
            recorder->release();
        }
    }

    // Only the names given at the start.
    NotificationRecorder& operator[](const std::string& name) {
        for (auto& r : recorders_)
            if (r.first == name) return *r.second;
        ADD_FAILURE() << "no recorder for " << name;
        return *recorders_.front().second;
    }

private:
    std::vector<std::pair<std::string, engine::RefPtr<NotificationRecorder>>> recorders_;
};
