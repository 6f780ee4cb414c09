#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace devserver {

// Holds back password guessing, per account and per client address. The
// first few failures cost nothing; from then on each failure starts a
// back-off that doubles from one second up to a minute, and an attempt made
// while one runs is answered as a failure without the password being tried
// (nor hashed). A success clears the account's count, so the right password
// after a few wrong ones goes straight through; an address's count is
// forgotten after a quiet spell, since one address may hold many accounts.
// Time is the platform's wall clock.
class LoginThrottle {
public:
    static constexpr int kFreeAccountFailures = 3;
    static constexpr int kFreeAddressFailures = 10;
    static constexpr double kFirstBackOffSeconds = 1;
    static constexpr double kLongestBackOffSeconds = 60;
    static constexpr double kForgetAfterSeconds = 15 * 60;
    // Beyond this many keys the longest-quiet ones are dropped first.
    static constexpr std::size_t kMaxKeys = 10000;

    // Whether an attempt on the account from the address may be tried now.
    bool allows(const std::string& account, const std::string& address);
    // A wrong password; the start of each back-off is logged once.
    void failed(const std::string& account, const std::string& address);
    void succeeded(const std::string& account);

private:
    struct Count {
        int failures = 0;
        double lastFailure = 0;
        double heldUntil = 0;
    };
    bool holds(const std::string& key, double now);
    void count(const std::string& key, int free, double now);
    void makeRoom(double now);

    std::map<std::string, Count> counts_;
};

}  // namespace devserver
