/*
 * Keeps one failure count per account and one per client address in a single map, and turns an
 * attempt away while either has a running back-off. The expected order is allows before the
 * password is checked, then failed or succeeded with the outcome. A failure adds to both counts,
 * while a success drops the account's alone.
 */
#include "devserver/ops/LoginThrottle.h"

#include <algorithm>
#include <cmath>

#include "engine/Platform.h"

namespace devserver {
namespace {

// The prefixes keep an account and an address with the same text apart in the shared map.
std::string accountKey(const std::string& account) { return "account " + account; }
std::string addressKey(const std::string& address) { return "address " + (address.empty() ? "(unknown)" : address); }

}  // namespace

bool LoginThrottle::holds(const std::string& key, double now) {
    const auto it = counts_.find(key);
    return it != counts_.end() && now < it->second.heldUntil;
}

bool LoginThrottle::allows(const std::string& account, const std::string& address) {
    const double now = engine::platform::wallSeconds();
    return !holds(accountKey(account), now) && !holds(addressKey(address), now);
}

void LoginThrottle::count(const std::string& key, int free, double now) {
    if (counts_.size() >= kMaxKeys && !counts_.count(key)) makeRoom(now);
    Count& c = counts_[key];
    // After a quiet spell the count starts over, so this failure is the first of a new run.
    if (c.failures > 0 && now - c.lastFailure > kForgetAfterSeconds) c = Count();
    ++c.failures;
    c.lastFailure = now;
    if (c.failures < free) return;
    // With 3 free failures, the third waits 1 s, the fourth 2 s, and the ninth 64 s cut to 60.
    const double backOff =
        std::min(kLongestBackOffSeconds, kFirstBackOffSeconds * std::exp2(std::min(c.failures - free, 16)));
    c.heldUntil = now + backOff;
    engine::platform::logf(engine::platform::LogLevel::Warn, "devserver",
                           "%s: %d failed password attempts; the next is held back for %.0f s", key.c_str(), c.failures,
                           backOff);
}

void LoginThrottle::failed(const std::string& account, const std::string& address) {
    const double now = engine::platform::wallSeconds();
    count(accountKey(account), kFreeAccountFailures, now);
    count(addressKey(address), kFreeAddressFailures, now);
}

void LoginThrottle::succeeded(const std::string& account) { counts_.erase(accountKey(account)); }

void LoginThrottle::makeRoom(double now) {
    for (auto it = counts_.begin(); it != counts_.end();)
        it = now >= it->second.heldUntil && now - it->second.lastFailure > kForgetAfterSeconds ? counts_.erase(it)
                                                                                               : std::next(it);
    // If expired keys made too little room, the longest-quiet go, even ones still held back.
    while (counts_.size() >= kMaxKeys) {
        const auto quietest = std::min_element(counts_.begin(), counts_.end(), [](const auto& a, const auto& b) {
            return a.second.lastFailure < b.second.lastFailure;
        });
        counts_.erase(quietest);
    }
}

}  // namespace devserver
