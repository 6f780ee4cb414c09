#pragma once

#include <string>

struct sqlite3;

namespace devserver {

// The development server's accounts, in SQLite: e-mail and password or a
// Facebook token, the commander name and the current session. Passwords are
// kept as salted PBKDF2-HMAC-SHA256 hashes; Facebook tokens and session keys
// only as SHA-256 digests. A login makes a new random session key, which
// replaces the previous one.
//
// The operations answer the game's return codes: 1 success, and per
// operation the failures the client's screens tell apart.
class AccountStore {
public:
    static constexpr const char* kInMemory = ":memory:";
    static constexpr int kPasswordIterations = 100000;
    static constexpr std::size_t kMaxEmailLength = 254;
    static constexpr std::size_t kMaxPasswordLength = 128;
    static constexpr std::size_t kMaxNameLength = 20;

    // Return codes.
    static constexpr int kOk = 1;
    static constexpr int kFailed = -1;  // wrong login, unknown e-mail, store fault, invalid name
    static constexpr int kEmailInUse = -2;
    static constexpr int kInvalidEmail = -3;
    static constexpr int kNameInUse = -3;          // commander name
    static constexpr int kInvalidFacebook = -4;    // Facebook login without a token
    static constexpr int kFacebookInUse = -5;      // registration: the token has an account
    static constexpr int kLinkFacebookInUse = -2;  // link: the token has another account
    static constexpr int kAlreadyLinked = -3;      // link: the account has a Facebook link already
    static constexpr int kFacebookUnknown = -5;    // login: the token has none
    static constexpr int kFacebookMissing = -6;    // registration or link without a token
    static constexpr int kInvalidPassword = -8;

    struct Session {
        std::string userId;
        std::string sessionKey;
    };

    AccountStore() = default;
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // A database file (created when missing) or kInMemory. False, with the
    // reason in *error, when it cannot be opened or set up.
    bool open(const std::string& path, std::string* error = nullptr);
    bool isOpen() const { return db_ != nullptr; }

    // An empty commander name leaves the account without one.
    int registerWithEmail(const std::string& email, const std::string& password, const std::string& commanderName);
    int registerWithFacebook(const std::string& token);
    int loginWithEmail(const std::string& email, const std::string& password, Session& session);
    int loginWithFacebook(const std::string& token, Session& session);
    // Whether the user id and session key are the account's current session.
    bool checkSession(const std::string& userId, const std::string& sessionKey);
    // 1 when the e-mail has an account (nothing is mailed from here).
    int retrievePassword(const std::string& email);
    int changePassword(const std::string& userId, const std::string& current, const std::string& replacement);
    // kFailed for a name that is not 1 to 20 letters and digits.
    int setCommanderName(const std::string& userId, const std::string& name);
    int linkFacebook(const std::string& userId, const std::string& token);
    // "" when the account has none or does not exist.
    std::string commanderName(const std::string& userId);
    // The user id of the account with that commander name (letter case
    // aside, as names are unique); "" when none has it.
    std::string userIdOfCommander(const std::string& name);

    // The user id as a number: the decimal digits of 1 to 2^31 - 1 as this
    // server writes them (no sign, space or leading zero), so each account
    // has one spelling; 0 for any other text.
    static long long parseUserId(const std::string& userId);
    // The user id of the account with that e-mail; 0 when none has it.
    long long userIdOfEmail(const std::string& email);

    static bool isValidEmail(const std::string& email);
    static bool isValidPassword(const std::string& password);
    static bool isValidCommanderName(const std::string& name);

private:
    bool exec(const char* sql, std::string* error);
    int startSession(long long userId, Session& session);
    int countWhere(const char* sql, const std::string& value);

    sqlite3* db_ = nullptr;
};

}  // namespace devserver
