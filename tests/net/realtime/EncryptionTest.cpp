// The key exchange and the body cipher against known answers and against
// OpenSSL used directly: the group, AES-256, SHA-256 and the block forms.
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/evp.h>

#include <memory>
#include <string>
#include <vector>

#include "net/realtime/KeyExchange.h"
#include "net/realtime/RealtimePlatformLayer.h"

namespace {

using Bytes = std::vector<unsigned char>;
using RT::KeyExchange;
using RT::RealtimePlatformLayer;

// Reads two digits per byte, so "01e4" gives 0x01, 0xE4. A last unpaired digit is dropped.
Bytes hex(const std::string& text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

// Consecutive byte values from the given start: counting(5, 1) is 1 to 5. Values past 255 wrap to
// 0.
Bytes counting(std::size_t n, int from = 0) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(from + static_cast<int>(i));
    return out;
}

struct BnFree {
    void operator()(BIGNUM* n) const { BN_free(n); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// Big-endian with no leading zeros, so 484 becomes 0x01, 0xE4 and zero becomes an empty vector.
Bytes bytesOf(const BIGNUM* n) {
    Bytes out(static_cast<std::size_t>(BN_num_bytes(n)));
    BN_bn2bin(n, out.data());
    return out;
}

// One AES-256 block, straight from OpenSSL.
Bytes aesBlock(const Bytes& key, const Bytes& block) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // Room for two blocks, cut to 16 below. With padding off, one full block in gives exactly one
    // block out, which lets the tests build the chaining by hand.
    Bytes out(32);
    int n = 0;
    EVP_EncryptInit_ex(context, EVP_aes_256_ecb(), nullptr, key.data(), nullptr);
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_EncryptUpdate(context, out.data(), &n, block.data(), 16);
    EVP_CIPHER_CTX_free(context);
    out.resize(16);
    return out;
}

// Takes a by value and returns the changed copy; b must be at least as long as a.
Bytes xorBlocks(Bytes a, const Bytes& b) {
    for (std::size_t i = 0; i < a.size(); ++i) a[i] ^= b[i];
    return a;
}

// The range must lie within b; from + n is not checked.
Bytes sub(const Bytes& b, std::size_t from, std::size_t n) { return Bytes(b.begin() + from, b.begin() + from + n); }

TEST(EncryptionTest, TheGroupIsTheFirstOakleyGroupWithGenerator22) {
    Bn rfc(BN_get_rfc2409_prime_768(nullptr));
    ASSERT_TRUE(rfc);
    EXPECT_EQ(Bytes(KeyExchange::kPrime, KeyExchange::kPrime + 96), bytesOf(rfc.get()));
    EXPECT_EQ(BN_num_bits(rfc.get()), 768);
    EXPECT_EQ(KeyExchange::kGenerator, 22u);

    KeyExchange two;
    // A secret this small never reaches the modulus, so the result can be checked by hand: 22 * 22
    // = 484 = 0x01E4, which also fixes the byte order and the lack of leading zeros.
    const unsigned char secret[] = {2};
    ASSERT_TRUE(two.start(secret, 1));
    EXPECT_EQ(two.publicValue(), (Bytes{0x01, 0xE4}));  // 22 squared
    // A random secret has 160 bits at most, so its public value is a full-size number below p.
    KeyExchange random;
    ASSERT_TRUE(random.start());
    EXPECT_LE(random.publicValue().size(), 96u);
    // More than 20 bytes means the value is longer than the secret itself. A shorter one is
    // possible in principle, but far too unlikely to disturb the test.
    EXPECT_GT(random.publicValue().size(), 20u);
}

// Each side starts with its own 20-byte secret and receives only the other's public value. start()
// has to come first, because publicValue() and deriveKey() both rest on the secret.
TEST(EncryptionTest, BothSidesDeriveTheDigestOfTheSharedValue) {
    const Bytes a = hex("0123456789abcdef0123456789abcdef01234567");
    const Bytes b = hex("fedcba9876543210fedcba9876543210fedcba98");
    KeyExchange client, server;
    ASSERT_TRUE(client.start(a.data(), a.size()));
    ASSERT_TRUE(server.start(b.data(), b.size()));
    KeyExchange::Key fromClient{}, fromServer{};
    ASSERT_TRUE(client.deriveKey(server.publicValue().data(), server.publicValue().size(), fromClient));
    ASSERT_TRUE(server.deriveKey(client.publicValue().data(), client.publicValue().size(), fromServer));
    EXPECT_EQ(fromClient, fromServer);

    // 22 ^ (a b) mod p, by OpenSSL alone, then SHA-256 of its minimal bytes.
    Bn p(BN_get_rfc2409_prime_768(nullptr)), g(BN_new()), x(BN_bin2bn(a.data(), 20, nullptr)),
        y(BN_bin2bn(b.data(), 20, nullptr)), xy(BN_new()), shared(BN_new());
    BN_CTX* context = BN_CTX_new();
    BN_set_word(g.get(), 22);
    // The exponents are multiplied without reduction, up to 320 bits, since (g^a)^b equals g^(ab).
    // This reaches the shared value without either side's public value.
    BN_mul(xy.get(), x.get(), y.get(), context);
    BN_mod_exp(shared.get(), g.get(), xy.get(), p.get(), context);
    BN_CTX_free(context);
    // The digest covers the minimal bytes; a leading zero byte would change it and the two sides
    // would no longer agree with this check.
    const Bytes sharedBytes = bytesOf(shared.get());
    unsigned char digest[32];
    unsigned length = 0;
    EVP_Digest(sharedBytes.data(), sharedBytes.size(), digest, &length, EVP_sha256(), nullptr);
    EXPECT_EQ(Bytes(fromClient.begin(), fromClient.end()), Bytes(digest, digest + 32));
}

// Zero, one and p - 1 would confine the shared value to 0, 1 or p - 1 whatever the secret is, so
// they must be refused, as must values from p upward and inputs of the wrong length.
TEST(EncryptionTest, AnUnusableServerValueGivesNoKey) {
    KeyExchange client;
    ASSERT_TRUE(client.start());
    const Bytes prime(KeyExchange::kPrime, KeyExchange::kPrime + 96);
    Bytes primeMinusOne = prime;
    // p is odd, so its last byte is at least 1 and the subtraction needs no borrow.
    primeMinusOne.back() -= 1;
    Bytes two(96, 0);
    two.back() = 2;  // leading zeros are fine within 96 bytes
    Bytes tooLong(97, 0);
    tooLong.back() = 2;
    struct Case {
        const char* name;
        Bytes value;
        bool usable;
    };
    const Case cases[] = {
        {"zero", Bytes{0}, false},
        {"one", Bytes{1}, false},
        {"p - 1", primeMinusOne, false},
        {"p", prime, false},
        {"all ones", Bytes(96, 0xFF), false},
        {"97 bytes", tooLong, false},
        {"empty", Bytes{}, false},
        {"two", Bytes{2}, true},
        {"two in 96 bytes", two, true},
    };
    // One client serves all cases, and the usable ones come last, so they also show that earlier
    // refusals did not spoil its secret.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyExchange::Key key{};
        // A marker that shows whether a refused value wrote to the key; its first byte must still
        // be 0xAA.
        key.fill(0xAA);
        EXPECT_EQ(client.deriveKey(c.value.data(), c.value.size(), key), c.usable);
        if (!c.usable) {
            EXPECT_EQ(key[0], 0xAA);
        }
    }
    // Never started, so it has no secret and must refuse even the value 2 that the started client
    // accepted. A secret of zero is refused by start() as well.
    KeyExchange none;
    KeyExchange::Key key{};
    EXPECT_FALSE(none.deriveKey(two.data(), two.size(), key));
    const unsigned char zero[] = {0};
    EXPECT_FALSE(none.start(zero, 1));
}

TEST(EncryptionTest, KnownAnswersOfAes256AndSha256) {
    // FIPS-197, appendix C.3: one block, which the zero IV leaves as it is.
    const Bytes key = counting(32);
    Bytes out;
    const Bytes plain = hex("00112233445566778899aabbccddeeff");
    ASSERT_TRUE(RealtimePlatformLayer::encrypt(plain.data(), plain.size(), key.data(), out));
    EXPECT_EQ(out, hex("8ea2b7ca516745bfeafc49904b496089"));
    Bytes back;
    ASSERT_TRUE(RealtimePlatformLayer::decrypt(out.data(), out.size(), key.data(), back));
    // The plain text ends in 0xFF, which cannot be a padding count within a 16-byte block, so all
    // 16 bytes come back.
    EXPECT_EQ(back, plain);

    // FIPS 180-4 example "abc".
    unsigned char digest[32];
    ASSERT_TRUE(RealtimePlatformLayer::calculateSHA256Hash(reinterpret_cast<const unsigned char*>("abc"), 3, digest));
    EXPECT_EQ(Bytes(digest, digest + 32), hex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

// out and back are reused from one length to the next, so the exact comparisons also show that
// each call replaces the old contents.
TEST(EncryptionTest, BodiesOf5And20And32Bytes) {
    const Bytes key = counting(32, 100);
    Bytes out, back;

    // 5 bytes: one block of the bytes and 11 zeros, deciphered whole.
    const Bytes five = counting(5, 1);
    ASSERT_TRUE(RealtimePlatformLayer::encrypt(five.data(), 5, key.data(), out));
    Bytes block = five;
    // Zeros carry no count, so the original length of 5 is lost and the reader gets 16 bytes back.
    block.resize(16, 0);
    EXPECT_EQ(out, aesBlock(key, block));
    ASSERT_TRUE(RealtimePlatformLayer::decrypt(out.data(), out.size(), key.data(), back));
    EXPECT_EQ(back, block);

    // 20 bytes: the second block is the last 4 and 12 bytes of 12, chained to the first.
    const Bytes twenty = counting(20, 1);
    ASSERT_TRUE(RealtimePlatformLayer::encrypt(twenty.data(), 20, key.data(), out));
    ASSERT_EQ(out.size(), 32u);
    const Bytes c0 = aesBlock(key, sub(twenty, 0, 16));
    Bytes second = sub(twenty, 16, 4);
    // 20 bytes leave 4 in the second block, and the 12 free places each hold the number 12.
    // Deciphering reads that last byte and drops 12 of 32, giving 20 again.
    second.resize(16, 12);
    EXPECT_EQ(sub(out, 0, 16), c0);
    // The second block is XORed with the first cipher block before enciphering; the first needs no
    // XOR because the IV is zero.
    EXPECT_EQ(sub(out, 16, 16), aesBlock(key, xorBlocks(second, c0)));
    ASSERT_TRUE(RealtimePlatformLayer::decrypt(out.data(), out.size(), key.data(), back));
    EXPECT_EQ(back, twenty);

    // 32 bytes: two blocks, no padding.
    const Bytes thirtyTwo = counting(32, 40);
    ASSERT_TRUE(RealtimePlatformLayer::encrypt(thirtyTwo.data(), 32, key.data(), out));
    ASSERT_EQ(out.size(), 32u);
    EXPECT_EQ(sub(out, 16, 16), aesBlock(key, xorBlocks(sub(thirtyTwo, 16, 16), sub(out, 0, 16))));
    ASSERT_TRUE(RealtimePlatformLayer::decrypt(out.data(), out.size(), key.data(), back));
    EXPECT_EQ(back, thirtyTwo);

    // A body whose last byte looks like padding loses it, unless the reader keeps the blocks whole.
    Bytes endsInOne = counting(32, 40);
    // The final 1 reads as one byte of padding, so 32 bytes come back as 31. Passing false as the
    // last argument turns the stripping off.
    endsInOne.back() = 1;
    ASSERT_TRUE(RealtimePlatformLayer::encrypt(endsInOne.data(), 32, key.data(), out));
    ASSERT_TRUE(RealtimePlatformLayer::decrypt(out.data(), out.size(), key.data(), back));
    EXPECT_EQ(back.size(), 31u);
    ASSERT_TRUE(RealtimePlatformLayer::decrypt(out.data(), out.size(), key.data(), back, false));
    EXPECT_EQ(back, endsInOne);

    // Nothing in, nothing out; no whole blocks, no deciphering.
    ASSERT_TRUE(RealtimePlatformLayer::encrypt(nullptr, 0, key.data(), out));
    EXPECT_TRUE(out.empty());
    // 17 is not a multiple of 16. back still held 32 bytes from the step before, so finding it
    // empty shows that a failed call clears its output.
    EXPECT_FALSE(RealtimePlatformLayer::decrypt(thirtyTwo.data(), 17, key.data(), back));
    EXPECT_TRUE(back.empty());
}

}  // namespace
