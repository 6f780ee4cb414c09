/*
 * Wraps OpenSSL's EVP calls into whole-buffer functions that answer true or false. Both cipher
 * directions go through runCipher, which handles only whole blocks; encrypt pads a copy before
 * calling it, and decrypt looks for padding afterwards. No state is kept between calls, and a
 * cipher that fails leaves out empty.
 */
#include "net/realtime/RealtimePlatformLayer.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace RT {

namespace {

// Lets unique_ptr free the context on each way out of runCipher, a failed step included.
struct CipherFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Runs AES-256 in CBC mode with a zero IV and no padding of its own over
// whole blocks. The context, key schedule included, is wiped when freed.
bool runCipher(bool encrypt, const nByte* in, std::size_t length, const nByte* key, nByte* out) {
    if (length == 0) return true;
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> context(EVP_CIPHER_CTX_new());
    const nByte iv[RealtimePlatformLayer::kBlockSize] = {};
    int written = 0, last = 0;
    // The && chain stops at the first step that fails. With OpenSSL's padding off, the output must
    // be as long as the input, which the last comparison checks.
    return context && EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key, iv, encrypt ? 1 : 0) == 1 &&
           EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1 &&
           EVP_CipherUpdate(context.get(), out, &written, in, static_cast<int>(length)) == 1 &&
           EVP_CipherFinal_ex(context.get(), out + written, &last) == 1 &&
           static_cast<std::size_t>(written + last) == length;
}

}  // namespace

bool RealtimePlatformLayer::encrypt(const nByte* plain, std::size_t length, const nByte* key, std::vector<nByte>& out) {
    out.clear();
    if (length == 0) return true;
    // Taking a block off the limit leaves room for rounding up, so the padded size still fits the
    // int that runCipher casts it to.
    if (!plain || !key || length > static_cast<std::size_t>(INT32_MAX) - kBlockSize) return false;
    // Rounds up: 20 bytes give 35 / 16 = 2 blocks, with 12 missing bytes that each hold 12; 5
    // bytes give one block whose other 11 bytes stay zero.
    const std::size_t blocks = (length + kBlockSize - 1) / kBlockSize;
    std::vector<nByte> padded(blocks * kBlockSize);
    std::memcpy(padded.data(), plain, length);
    // The first block fills up with zeros, a later one with its missing count.
    const std::size_t missing = padded.size() - length;
    if (blocks > 1 && missing > 0) std::memset(padded.data() + length, static_cast<int>(missing), missing);
    out.resize(padded.size());
    const bool ok = runCipher(true, padded.data(), padded.size(), key, out.data());
    // The padded copy holds the plain text, so it is wiped on success and failure alike before its
    // memory is released.
    OPENSSL_cleanse(padded.data(), padded.size());
    if (!ok) out.clear();
    return ok;
}

bool RealtimePlatformLayer::decrypt(const nByte* cipher, std::size_t length, const nByte* key, std::vector<nByte>& out,
                                    bool removePadding) {
    out.clear();
    if (length % kBlockSize != 0 || length > static_cast<std::size_t>(INT32_MAX)) return false;
    if (length == 0) return true;
    if (!cipher || !key) return false;
    out.resize(length);
    if (!runCipher(false, cipher, length, key, out.data())) {
        out.clear();
        return false;
    }
    if (!removePadding) return true;
    const nByte b = out.back();
    if (b < 1 || b > kBlockSize) return true;
    // The b - 1 bytes before the last must equal it too. A last byte of 12 after eleven more takes
    // 32 bytes down to 20; a single mismatch keeps them all. b is at most 16 and out holds at
    // least one block, so the index stays in range.
    for (std::size_t i = 1; i < b; ++i)
        if (out[out.size() - 1 - i] != b) return true;
    out.resize(out.size() - b);
    return true;
}

bool RealtimePlatformLayer::calculateSHA256Hash(const nByte* data, std::size_t length, nByte* out) {
    unsigned written = 0;
    // With length 0 data is not read and may be null; out needs room for 32 bytes.
    return out &&
           EVP_Digest(length ? data : reinterpret_cast<const nByte*>(""), length, out, &written, EVP_sha256(),
                      nullptr) == 1 &&
           written == kDigestLength;
}

}  // namespace RT
