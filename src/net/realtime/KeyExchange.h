#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace RT {

using nByte = unsigned char;

// One side of the Diffie-Hellman exchange the server speaks: the 768-bit
// prime of the First Oakley Default Group (RFC 2409) with generator 22, a
// 160-bit secret, and a 256-bit key that is the SHA-256 digest of the shared
// value. Both sides run the same steps, so the development server uses it too.
//
// A public value from the other side is taken only when it is 1 to 96 bytes
// long and lies strictly between 1 and p - 1 (a value outside gives away the
// key). The secret and every intermediate value are wiped when freed.
//
// The group is small and the server's cipher has no integrity check: this
// keeps traffic from casual eyes and no more.
class KeyExchange {
public:
    static constexpr std::size_t kPrimeLength = 96;
    static constexpr unsigned kGenerator = 22;
    static constexpr int kSecretBits = 160;
    static constexpr std::size_t kKeyLength = 32;
    using Key = std::array<nByte, kKeyLength>;

    // The prime, big-endian.
    static const nByte kPrime[kPrimeLength];

    KeyExchange() = default;
    ~KeyExchange() { clear(); }
    KeyExchange(const KeyExchange&) = delete;
    KeyExchange& operator=(const KeyExchange&) = delete;

    // Draws a secret from OpenSSL's random source and computes the public
    // value. False when either fails.
    bool start();
    // The same with a given secret (big-endian, not 0): known answers.
    bool start(const nByte* secret, std::size_t length);
    bool started() const { return !secret_.empty(); }
    // generator ^ secret mod p, big-endian, minimal length.
    const std::vector<nByte>& publicValue() const { return public_; }

    // SHA-256 of (otherPublic ^ secret mod p) in its minimal big-endian
    // bytes. False, with key untouched, without a secret or for a public
    // value that is not usable.
    bool deriveKey(const nByte* otherPublic, std::size_t length, Key& key) const;

    // Wipes the secret.
    void clear();

private:
    std::vector<nByte> secret_;
    std::vector<nByte> public_;
};

}  // namespace RT
