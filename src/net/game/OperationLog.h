#pragma once

#include <string>

namespace RT {
class Hashtable;
}

// The printable form of requests and answers for the log, on the client and
// on the development server alike. Passwords, session keys and Facebook
// tokens are shown as "***": which keys hold them is the operation table's.
class OperationLog {
public:
    static constexpr const char* kMask = "***";
    // Longer texts are cut there and end in "...".
    static constexpr std::size_t kMaxLength = 600;

    // "operation 5 request {100="a@b.c", 101=***, 90=1}"
    static std::string describeRequest(int operationCode, const RT::Hashtable& parameters);
    // "operation 5 answer 1 {102=***, 103="7"}"
    static std::string describeResponse(int operationCode, int returnCode, const RT::Hashtable& parameters);

private:
    static std::string describe(const RT::Hashtable& parameters, int operationCode, bool (*secret)(int, int));
};
