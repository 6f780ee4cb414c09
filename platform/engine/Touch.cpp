/*
 * Keeps the start, previous and current location of a touch, converting to view coordinates only
 * when asked.
 */
#include "Touch.h"

#include "Director.h"

namespace engine {

void Touch::setTouchInfo(int id, const Point& location) {
    id_ = id;
    if (!started_) {
        started_ = true;
        start_ = previous_ = location;
    } else {
        // Must precede the update of location_, or getDelta() would be zero.
        previous_ = location_;
    }
    location_ = location;
}

Point Touch::getLocationInView() const { return Director::sharedDirector()->convertToUI(location_); }

Point Touch::getPreviousLocationInView() const { return Director::sharedDirector()->convertToUI(previous_); }

Event* Event::shared() {
    static Event event;
    return &event;
}

}  // namespace engine
