#pragma once

#include <cstddef>
#include <vector>

namespace RT {

using nByte = unsigned char;

// The body cipher the server speaks, on OpenSSL's AES-256 and SHA-256: cipher
// block chaining with an initialisation vector of 16 zero bytes. A body
// shorter than one block is filled up with zero bytes; a longer one whose
// last block is short fills it with bytes of the count missing; a multiple of
// 16 is not padded. So the padding does not always come off again: a short
// body deciphers to its block of 16, and a body whose last bytes look like
// padding loses them. Readers of deciphered bodies take the blocks whole and
// rely on the value format to know its own end.
//
// No integrity check, a fixed IV and a 768-bit exchange: this is not
// encryption anyone should rely on.
class RealtimePlatformLayer {
public:
    static constexpr std::size_t kBlockSize = 16;
    static constexpr std::size_t kKeyLength = 32;
    static constexpr std::size_t kDigestLength = 32;

    // Enciphers length bytes under the 32-byte key into out (its size a
    // multiple of 16; empty for an empty body). False when the cipher fails.
    static bool encrypt(const nByte* plain, std::size_t length, const nByte* key, std::vector<nByte>& out);
    // Deciphers into out; with removePadding, drops a last block's padding
    // where it looks like one. False for a length that is not a multiple of 16.
    static bool decrypt(const nByte* cipher, std::size_t length, const nByte* key, std::vector<nByte>& out,
                        bool removePadding = true);
    // The 32-byte SHA-256 digest of data into out.
    static bool calculateSHA256Hash(const nByte* data, std::size_t length, nByte* out);
};

}  // namespace RT
