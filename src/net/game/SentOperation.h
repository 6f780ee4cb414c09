#pragma once

#include "engine/Callbacks.h"
#include "engine/Ref.h"

namespace RT {
class Hashtable;
}

// One server request from its call function to its answer or its time-out.
// It holds the caller's callback (the target retained until the record goes)
// and, while the callback runs, the answer.
class SentOperation : public engine::Ref {
public:
    // Stamps the creation time (whole seconds of the wall clock) and retains
    // a non-null target.
    SentOperation(int requestId, unsigned char operationCode, engine::Ref* target, engine::SEL_CallFuncO callback);
    ~SentOperation() override;

    // Calls the callback with this record when there is a target.
    void deliver();

    int sentTime = 0;
    int requestId = 0;
    unsigned char operationCode = 0;
    // The server's 16-bit return code widened, or -101 on time-out; 0 until then.
    int returnCode = 0;
    // The answer's table (not owned): set only for answers that carry data
    // and only while the callback runs.
    const RT::Hashtable* parameters = nullptr;
    engine::Ref* target = nullptr;
    engine::SEL_CallFuncO callback = nullptr;
};
