#pragma once

#include "Geometry.h"
#include "Ref.h"

namespace engine {

// One finger on the screen, from touch-down to touch-up. Locations are in GL
// coordinates of the design resolution: points, origin at the bottom left.
class Touch : public Ref {
public:
    Touch() = default;
    explicit Touch(int id, const Point& location) { setTouchInfo(id, location); }

    int getID() const { return id_; }
    Point getLocation() const { return location_; }
    Point getPreviousLocation() const { return previous_; }
    Point getStartLocation() const { return start_; }
    Point getDelta() const { return location_ - previous_; }
    // The same with the origin at the top left, as a window reports them.
    Point getLocationInView() const;
    Point getPreviousLocationInView() const;

    // The first call sets every location; later calls move the finger.
    void setTouchInfo(int id, const Point& location);

private:
    int id_ = 0;
    bool started_ = false;
    Point location_, previous_, start_;
};

// Passed along with touches, as the handlers' signatures expect; carries nothing.
class Event {
public:
    static Event* shared();
};

}  // namespace engine
