/*
 * Uses OpenSSL big numbers to raise a generator to a secret exponent modulo a fixed prime, then
 * raises the peer's value to the same exponent and hashes the result into a key. A start that
 * returned true has to come first, because it fills the two byte vectors and the derivation reads
 * the secret from there without changing it. Big numbers sit in owning pointers whose deleters
 * release them on every return path, while byte vectors that held secrets need an explicit wipe.
 */
#include "net/realtime/KeyExchange.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <memory>

#include "net/realtime/RealtimePlatformLayer.h"

namespace RT {

const nByte KeyExchange::kPrime[kPrimeLength] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC9, 0x0F, 0xDA, 0xA2, 0x21, 0x68, 0xC2, 0x34,
    0xC4, 0xC6, 0x62, 0x8B, 0x80, 0xDC, 0x1C, 0xD1, 0x29, 0x02, 0x4E, 0x08, 0x8A, 0x67, 0xCC, 0x74,
    0x02, 0x0B, 0xBE, 0xA6, 0x3B, 0x13, 0x9B, 0x22, 0x51, 0x4A, 0x08, 0x79, 0x8E, 0x34, 0x04, 0xDD,
    0xEF, 0x95, 0x19, 0xB3, 0xCD, 0x3A, 0x43, 0x1B, 0x30, 0x2B, 0x0A, 0x6D, 0xF2, 0x5F, 0x14, 0x37,
    0x4F, 0xE1, 0x35, 0x6D, 0x6D, 0x51, 0xC2, 0x45, 0xE4, 0x85, 0xB5, 0x76, 0x62, 0x5E, 0x7E, 0xC6,
    0xF4, 0x4C, 0x42, 0xE9, 0xA6, 0x3A, 0x36, 0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};

namespace {

// The clearing variant of free overwrites the digits first, so secrets and shared values do not
// linger in released memory.
struct BnFree {
    void operator()(BIGNUM* n) const { BN_clear_free(n); }
};
struct BnCtxFree {
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using BnCtx = std::unique_ptr<BN_CTX, BnCtxFree>;

Bn fromBytes(const nByte* bytes, std::size_t length) { return Bn(BN_bin2bn(bytes, static_cast<int>(length), nullptr)); }

Bn prime() { return fromBytes(KeyExchange::kPrime, KeyExchange::kPrimeLength); }

// Gives the shortest big-endian form: 256 becomes the two bytes 01 00, and 0 becomes an empty
// vector. Both sides hash this form, so padding it on one side would change the key.
std::vector<nByte> toBytes(const BIGNUM* n) {
    std::vector<nByte> out(static_cast<std::size_t>(BN_num_bytes(n)));
    if (!out.empty()) BN_bn2bin(n, out.data());
    return out;
}

// The cleanse has to come before clear(), which only sets the size to 0 and leaves the old bytes
// in the heap block.
void wipe(std::vector<nByte>& bytes) {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.clear();
}

}  // namespace

bool KeyExchange::start() {
    Bn secret(BN_secure_new());
    if (!secret) return false;
    // Any 160-bit value but 0, whose public value would be 1.
    do {
        if (BN_rand(secret.get(), kSecretBits, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1) return false;
    } while (BN_is_zero(secret.get()));
    std::vector<nByte> bytes = toBytes(secret.get());
    const bool ok = start(bytes.data(), bytes.size());
    wipe(bytes);
    return ok;
}

bool KeyExchange::start(const nByte* secret, std::size_t length) {
    // Dropping the old pair first means that a failed restart leaves started() false and not an
    // earlier secret in use.
    clear();
    Bn exponent(secret ? fromBytes(secret, length) : nullptr);
    Bn p = prime();
    Bn generator(BN_new());
    Bn value(BN_new());
    BnCtx context(BN_CTX_new());
    // The chain stops at the first failure, so no null number reaches OpenSSL. A secret of length
    // 0 or of zero bytes alone decodes to 0 and is refused here.
    if (!exponent || BN_is_zero(exponent.get()) || !p || !generator || !value || !context ||
        BN_set_word(generator.get(), kGenerator) != 1 ||
        BN_mod_exp(value.get(), generator.get(), exponent.get(), p.get(), context.get()) != 1)
        return false;
    // Stored only after the exponentiation succeeded, so a non-empty secret_ implies that public_
    // belongs to it.
    secret_ = toBytes(exponent.get());
    public_ = toBytes(value.get());
    return true;
}

bool KeyExchange::deriveKey(const nByte* otherPublic, std::size_t length, Key& key) const {
    if (secret_.empty() || !otherPublic || length == 0 || length > kPrimeLength) return false;
    Bn other = fromBytes(otherPublic, length);
    Bn p = prime();
    Bn top(BN_new());  // p - 1
    Bn exponent = fromBytes(secret_.data(), secret_.size());
    Bn shared(BN_secure_new());
    BnCtx context(BN_CTX_new());
    if (!other || !p || !top || !exponent || !shared || !context || !BN_copy(top.get(), p.get()) ||
        BN_sub_word(top.get(), 1) != 1)
        return false;
    // 1 and p - 1 make a shared value any eavesdropper knows.
    if (BN_cmp(other.get(), BN_value_one()) <= 0 || BN_cmp(other.get(), top.get()) >= 0) return false;
    if (BN_mod_exp(shared.get(), other.get(), exponent.get(), p.get(), context.get()) != 1) return false;
    std::vector<nByte> bytes = toBytes(shared.get());
    // Hashing into a local array keeps key as it was when the hash fails; the local copy is then
    // wiped either way.
    Key digest;
    const bool ok = RealtimePlatformLayer::calculateSHA256Hash(bytes.data(), bytes.size(), digest.data());
    wipe(bytes);
    if (ok) key = digest;
    OPENSSL_cleanse(digest.data(), digest.size());
    return ok;
}

void KeyExchange::clear() {
    wipe(secret_);
    public_.clear();
}

}  // namespace RT
