/*
 * Ties the caller's target to the request record, retaining it on construction and releasing it on
 * destruction, so deliver() has a live object to call.
 */
#include "net/game/SentOperation.h"

#include "engine/Platform.h"

SentOperation::SentOperation(int id, unsigned char code, engine::Ref* t, engine::SEL_CallFuncO cb)
    : sentTime(static_cast<int>(engine::platform::wallSeconds())), requestId(id), operationCode(code),
      target(engine::retained(t)), callback(cb) {}

SentOperation::~SentOperation() { engine::releaseAndNull(target); }

void SentOperation::deliver() {
    if (target && callback) (target->*callback)(this);
}
