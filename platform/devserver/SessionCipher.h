#pragma once

#include <string>
#include <vector>

#include "net/realtime/Hashtable.h"
#include "net/realtime/KeyExchange.h"

namespace devserver {

using RT::nByte;

// The server's side of one session's encryption: answers the client's key
// exchange with a public value of its own and keeps the key they share, to
// decipher the session's enciphered requests and encipher their answers.
// The key is wiped when the session goes.
class SessionCipher {
public:
    SessionCipher() = default;
    ~SessionCipher();
    SessionCipher(const SessionCipher&) = delete;
    SessionCipher& operator=(const SessionCipher&) = delete;

    bool hasKey() const { return hasKey_; }

    // The exchange request's parameters: key 1 the client's public value.
    // True with the server's public value in answer and the key kept; false
    // with the reason when the client's value is not usable (the key there
    // was, if any, is kept).
    bool exchange(const RT::Hashtable& parameters, RT::Hashtable& answer, std::string& error);
    // A message's body; false without a key or for a body of no whole blocks.
    // The padding stays, as the client leaves it.
    bool decipher(const nByte* body, std::size_t length, std::vector<nByte>& plain) const;
    bool encipher(const nByte* body, std::size_t length, std::vector<nByte>& cipher) const;

private:
    RT::KeyExchange::Key key_{};
    bool hasKey_ = false;
};

}  // namespace devserver
