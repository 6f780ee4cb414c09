/*
 * Gives a session its key and applies it to message bodies. Each exchange draws a fresh key pair,
 * derives the shared key from the client's value and answers with its own public value; decipher
 * and encipher then work with the key kept from the last exchange that succeeded.
 */
#include "SessionCipher.h"

#include <openssl/crypto.h>

#include "net/realtime/KeyObject.h"
#include "net/realtime/RealtimePlatformLayer.h"
#include "net/realtime/ValueObject.h"

namespace devserver {

using RT::KeyExchange;
using RT::RealtimePlatformLayer;

SessionCipher::~SessionCipher() { OPENSSL_cleanse(key_.data(), key_.size()); }

bool SessionCipher::exchange(const RT::Hashtable& parameters, RT::Hashtable& answer, std::string& error) {
    const RT::ValueObject<nByte*> value(parameters.getValue(RT::KeyObject<nByte>(1)));
    if (!value.getDataAddress()) {
        error = "no public value";
        return false;
    }
    KeyExchange own;
    // Derived into a local, so a failed derivation cannot disturb a key already in use.
    KeyExchange::Key key;
    if (!own.start()) {
        error = "no secret could be drawn";
        return false;
    }
    if (!own.deriveKey(value.getDataAddress(), static_cast<std::size_t>(value.getCount()), key)) {
        error = "the public value is not usable";
        return false;
    }
    key_ = key;
    // Leaving scope does not clear memory, so the local copy is wiped explicitly.
    OPENSSL_cleanse(key.data(), key.size());
    hasKey_ = true;
    const std::vector<nByte>& mine = own.publicValue();
    answer.put(RT::KeyObject<nByte>(1), RT::ValueObject<nByte*>(mine.data(), static_cast<short>(mine.size())));
    return true;
}

bool SessionCipher::decipher(const nByte* body, std::size_t length, std::vector<nByte>& plain) const {
    // Without a key the test stops here and plain is left untouched.
    return hasKey_ && RealtimePlatformLayer::decrypt(body, length, key_.data(), plain, false);
}

bool SessionCipher::encipher(const nByte* body, std::size_t length, std::vector<nByte>& cipher) const {
    return hasKey_ && RealtimePlatformLayer::encrypt(body, length, key_.data(), cipher);
}

}  // namespace devserver
