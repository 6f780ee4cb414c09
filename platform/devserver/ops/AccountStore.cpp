/*
 * Runs the account operations as prepared SQL statements on one connection, db_, and turns
 * SQLite's outcome into the return codes. open has to succeed first; until then the account
 * operations find db_ null and answer with a failure. E-mails are lower-cased before they reach a
 * statement, and passwords, tokens and session keys are hashed before anything is stored.
 * Uniqueness rests on the table's UNIQUE constraints, which the writing methods see as
 * SQLITE_CONSTRAINT. Both logins end in startSession, and checkSession later compares a key with
 * the digest stored there.
 */
#include "devserver/ops/AccountStore.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <vector>

#include "engine/Platform.h"

namespace {

using engine::platform::LogLevel;
constexpr const char* kTag = "AccountStore";

// passwordMatches refuses a row whose salt or hash has another size, so changing either size locks
// out the passwords already stored.
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
// 24 random bytes become a session key of 48 hex digits.
constexpr std::size_t kSessionBytes = 24;

using Bytes = std::vector<unsigned char>;

// UNIQUE lets many rows hold NULL, so accounts without an e-mail, name or Facebook link do not
// collide. NOCASE makes Ann and ANN the same commander name, for the constraint and for lookups
// alike; email has no such collation and depends on lower() before each use. IF NOT EXISTS leaves
// an existing table as it is, which is why open checks the columns afterwards. AUTOINCREMENT keeps
// the id of a deleted row from being given out again.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS accounts (
    user_id        INTEGER PRIMARY KEY AUTOINCREMENT,
    email          TEXT UNIQUE,
    password_salt  BLOB,
    password_hash  BLOB,
    iterations     INTEGER NOT NULL DEFAULT 0,
    facebook_hash  BLOB UNIQUE,
    commander_name TEXT UNIQUE COLLATE NOCASE,
    session_hash   BLOB
);
)";

// The file behind a connection, for error lines.
const char* fileOf(sqlite3* db) {
    // A database without a file has a null or empty name here.
    const char* name = sqlite3_db_filename(db, "main");
    return name && *name ? name : devserver::AccountStore::kInMemory;
}

// One prepared statement, finalized when it goes.
class Statement {
public:
    // A failed prepare leaves stmt_ null. The binds then do nothing and step answers SQLITE_ERROR,
    // so a caller needs to test only the result of step.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            engine::platform::logf(LogLevel::Error, kTag, "account database %s: cannot prepare a statement: %s",
                                   fileOf(db), sqlite3_errmsg(db));
            stmt_ = nullptr;
        }
    }
    // sqlite3_finalize accepts null, so a failed prepare needs no test. Finalizing matters for
    // sqlite3_close too, which refuses to close a connection that still has statements.
    ~Statement() { sqlite3_finalize(stmt_); }
    // A copy would finalize the same stmt_ twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    // Parameters count from 1, result columns from 0. SQLITE_TRANSIENT makes SQLite copy the bytes
    // during the call, so temporaries such as lower(email) or sha256(token) can be bound.
    Statement& bind(int index, const std::string& text) {
        if (stmt_) sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int index, const Bytes& blob) {
        if (stmt_) sqlite3_bind_blob(stmt_, index, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int index, long long value) {
        if (stmt_) sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    Statement& bindNull(int index) {
        if (stmt_) sqlite3_bind_null(stmt_, index);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code (logged).
    int step() {
        if (!stmt_) return SQLITE_ERROR;
        const int rc = sqlite3_step(stmt_);
        // A constraint violation is not logged because it is an ordinary answer, which callers
        // turn into an in-use code.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE && rc != SQLITE_CONSTRAINT)
            engine::platform::logf(LogLevel::Error, kTag, "account database %s: statement failed: %s", fileOf(db_),
                                   sqlite3_errmsg(db_));
        return rc;
    }
    // The column readers need a preceding step that answered SQLITE_ROW, and they do not test
    // stmt_ themselves. NULL reads as 0, as an empty string or as an empty blob.
    long long integer(int column) { return sqlite3_column_int64(stmt_, column); }
    std::string text(int column) {
        // The pointer belongs to the statement and is lost at the next step or finalize, so the
        // bytes are copied out. The byte count is asked for after the text, because fetching the
        // text may convert the value.
        const auto* p = sqlite3_column_text(stmt_, column);
        return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, column)) : "";
    }
    Bytes blob(int column) {
        const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, column));
        return p ? Bytes(p, p + sqlite3_column_bytes(stmt_, column)) : Bytes();
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

std::string lower(std::string s) {
    // The cast keeps bytes above 127 from becoming negative, which std::tolower does not accept.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// There is no salt, so the same token gives the same digest each time and a row can be found with
// WHERE facebook_hash = ?.
Bytes sha256(const std::string& text) {
    Bytes digest(SHA256_DIGEST_LENGTH);
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
    return digest;
}

// The size of out decides how many bytes are derived, so it is set before the call. On false, out
// holds no usable hash.
bool pbkdf2(const std::string& password, const Bytes& salt, int iterations, Bytes& out) {
    out.assign(kHashBytes, 0);
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                             static_cast<int>(salt.size()), iterations, EVP_sha256(), static_cast<int>(out.size()),
                             out.data()) == 1;
}

bool randomBytes(std::size_t n, Bytes& out) {
    out.assign(n, 0);
    return RAND_bytes(out.data(), static_cast<int>(n)) == 1;
}

// CRYPTO_memcmp takes the same time wherever the bytes differ. Empty input never matches, so an
// account without a session, whose NULL session_hash reads as an empty blob, fits no key.
bool sameBytes(const Bytes& a, const Bytes& b) {
    return a.size() == b.size() && !a.empty() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string hex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        // The high half comes first: 0xAF gives "af".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// A fresh salt and the password's hash under it.
bool hashPassword(const std::string& password, Bytes& salt, Bytes& hash) {
    // The salt has to be filled before it is hashed with, and && also stops here when no random
    // bytes can be had.
    return randomBytes(kSaltBytes, salt) && pbkdf2(password, salt, devserver::AccountStore::kPasswordIterations, hash);
}

// Whether the password matches the row's salt, hash and iteration count. Only
// what this server writes is hashed: any other count (a huge one would hash
// for minutes) or size marks the row corrupt.
bool passwordMatches(sqlite3* db, long long userId, const std::string& password, const Bytes& salt, const Bytes& stored,
                     long long iterations) {
    if (iterations != devserver::AccountStore::kPasswordIterations || salt.size() != kSaltBytes ||
        stored.size() != kHashBytes) {
        engine::platform::logf(LogLevel::Error, kTag,
                               "account database %s: account %lld is corrupt (iteration count %lld, salt of %zu bytes, "
                               "hash of %zu bytes); its login is refused",
                               fileOf(db), userId, iterations, salt.size(), stored.size());
        return false;
    }
    Bytes hash;
    // The cast loses nothing, since the count is known to equal kPasswordIterations by now.
    return pbkdf2(password, salt, static_cast<int>(iterations), hash) && sameBytes(hash, stored);
}

// Every column the store reads or writes: a table made otherwise fails here.
constexpr const char* kSchemaCheck =
    "SELECT user_id, email, password_salt, password_hash, iterations, facebook_hash, commander_name, session_hash "
    "FROM accounts LIMIT 0";

}  // namespace

namespace devserver {

AccountStore::~AccountStore() {
    if (db_) sqlite3_close(db_);
}

bool AccountStore::open(const std::string& path, std::string* error) {
    // The earlier connection goes first, so a failed open leaves the store closed and not on the
    // old database.
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    sqlite3* db = nullptr;
    // SQLite can hand out a connection even when opening fails. It holds the error text and still
    // has to be closed, so the text is copied into *error before the close.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        if (error) *error = "cannot open the account database " + path + ": " + (db ? sqlite3_errmsg(db) : "no memory");
        sqlite3_close(db);
        return false;
    }
    db_ = db;
    // When another connection holds the lock, statements retry for up to 2000 ms before they fail
    // as busy.
    sqlite3_busy_timeout(db_, 2000);
    // What makes the file unusable, or "".
    const auto problem = [this]() -> std::string {
        std::string why;
        if (!exec(kSchema, &why)) return why;
        // Preparing is enough to make SQLite resolve each column name, so the statement is never
        // stepped. The temporary is finalized within the condition and cannot hold up a later
        // close.
        if (!Statement(db_, kSchemaCheck).ok())
            return "its accounts table is not the one this server keeps (" + std::string(sqlite3_errmsg(db_)) + ")";
        if (sqlite3_db_readonly(db_, "main") == 1) return "it is read-only";
        // Logins and registrations write: a file, or a folder for its journal,
        // that cannot be written would fail them all, so it is refused now.
        if (!exec("BEGIN IMMEDIATE; PRAGMA user_version = 0; ROLLBACK;", &why)) {
            // sqlite3_exec stops at the first error, which can leave the transaction open. If
            // BEGIN itself failed, this ROLLBACK fails as well, and its result is ignored.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return "it cannot be written (" + why + ")";
        }
        return "";
    };
    const std::string why = problem();
    if (why.empty()) return true;
    if (error) *error = "account database " + path + ": " + why;
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
}

// SQLite allocates the message, so it is copied into *error and then freed here; sqlite3_free
// accepts null. db_ must be open.
bool AccountStore::exec(const char* sql, std::string* error) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    if (error) *error = message ? message : "error";
    sqlite3_free(message);
    return false;
}

bool AccountStore::isValidEmail(const std::string& email) {
    if (email.empty() || email.size() > kMaxEmailLength) return false;
    const auto at = email.find('@');
    // There must be exactly one @ with something on both sides: "a@b" passes, while "@b", "a@" and
    // "a@b@c" do not. Spaces and control characters are refused below; bytes above 127 are let
    // through.
    if (at == 0 || at == std::string::npos || at + 1 >= email.size() || email.find('@', at + 1) != std::string::npos)
        return false;
    return std::none_of(email.begin(), email.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 32 || u == 127;
    });
}

bool AccountStore::isValidPassword(const std::string& password) {
    // The limit counts bytes, not characters, so a password in UTF-8 with accented letters reaches
    // it sooner.
    return !password.empty() && password.size() <= kMaxPasswordLength && password.find('\0') == std::string::npos;
}

bool AccountStore::isValidCommanderName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

long long AccountStore::parseUserId(const std::string& userId) {
    // 2147483647 has ten digits, so a longer text cannot be valid, and ten digits cannot overflow
    // the long long below. "2147483648" gets through the loop and is turned into 0 by the last
    // check; "07" already fails here.
    if (userId.empty() || userId.size() > 10 || userId[0] == '0') return 0;
    long long id = 0;
    for (char c : userId) {
        if (c < '0' || c > '9') return 0;
        id = id * 10 + (c - '0');
    }
    return id <= std::numeric_limits<int>::max() ? id : 0;
}

long long AccountStore::userIdOfEmail(const std::string& email) {
    if (!db_ || email.empty()) return 0;
    Statement s(db_, "SELECT user_id FROM accounts WHERE email = ?");
    s.bind(1, lower(email));
    return s.step() == SQLITE_ROW ? s.integer(0) : 0;
}

// Expects SQL that selects one count and takes one text parameter. The answer -1 means that the
// statement failed, which is different from a count of 0.
int AccountStore::countWhere(const char* sql, const std::string& value) {
    Statement s(db_, sql);
    s.bind(1, value);
    return s.step() == SQLITE_ROW ? static_cast<int>(s.integer(0)) : -1;
}

int AccountStore::registerWithEmail(const std::string& emailIn, const std::string& password,
                                    const std::string& commanderName) {
    if (!db_) return kFailed;
    const std::string email = lower(emailIn);
    if (!isValidEmail(email)) return kInvalidEmail;
    if (!isValidPassword(password)) return kInvalidPassword;
    if (!commanderName.empty() && !isValidCommanderName(commanderName)) return kFailed;
    const int used = countWhere("SELECT COUNT(*) FROM accounts WHERE email = ?", email);
    // A negative count is a store fault, not a free e-mail.
    if (used != 0) return used > 0 ? kEmailInUse : kFailed;
    if (!commanderName.empty() &&
        countWhere("SELECT COUNT(*) FROM accounts WHERE commander_name = ?", commanderName) != 0)
        return kNameInUse;

    Bytes salt, hash;
    // Hashing is the slow step, with kPasswordIterations rounds, so it comes after the checks that
    // can refuse the request cheaply.
    if (!hashPassword(password, salt, hash)) return kFailed;
    Statement s(db_, "INSERT INTO accounts (email, password_salt, password_hash, iterations, commander_name) "
                     "VALUES (?, ?, ?, ?, ?)");
    s.bind(1, email).bind(2, salt).bind(3, hash).bind(4, static_cast<long long>(kPasswordIterations));
    // An empty string would count as a value under UNIQUE and only one account could have it; NULL
    // may repeat.
    if (commanderName.empty()) s.bindNull(5);
    else s.bind(5, commanderName);
    const int rc = s.step();
    if (rc == SQLITE_CONSTRAINT) return kEmailInUse;
    return rc == SQLITE_DONE ? kOk : kFailed;
}

int AccountStore::registerWithFacebook(const std::string& token) {
    if (!db_) return kFailed;
    if (token.empty()) return kFacebookMissing;
    // The other columns keep their defaults: no e-mail, no password hash and 0 iterations.
    // loginWithEmail therefore cannot find such an account.
    Statement s(db_, "INSERT INTO accounts (facebook_hash) VALUES (?)");
    s.bind(1, sha256(token));
    const int rc = s.step();
    if (rc == SQLITE_CONSTRAINT) return kFacebookInUse;
    return rc == SQLITE_DONE ? kOk : kFailed;
}

int AccountStore::startSession(long long userId, Session& session) {
    Bytes raw;
    if (!randomBytes(kSessionBytes, raw)) return kFailed;
    const std::string key = hex(raw);
    Statement s(db_, "UPDATE accounts SET session_hash = ? WHERE user_id = ?");
    // The digest is taken of the hex text, not of the raw bytes, because checkSession hashes the
    // key in the form the client sends back. Each row has one session_hash, so a second login ends
    // the first session.
    s.bind(1, sha256(key)).bind(2, userId);
    if (s.step() != SQLITE_DONE) return kFailed;
    // The session is filled only after the update has succeeded, so a failure leaves the caller's
    // object untouched.
    session.userId = std::to_string(userId);
    session.sessionKey = key;
    return kOk;
}

int AccountStore::loginWithEmail(const std::string& email, const std::string& password, Session& session) {
    if (!db_ || email.empty() || !isValidPassword(password)) return kFailed;
    Statement s(db_, "SELECT user_id, password_salt, password_hash, iterations FROM accounts WHERE email = ?");
    s.bind(1, lower(email));
    if (s.step() != SQLITE_ROW) {
        // The same work as for a known account, so timing does not tell.
        Bytes salt(kSaltBytes, 0), ignored;
        pbkdf2(password, salt, kPasswordIterations, ignored);
        return kFailed;
    }
    const long long id = s.integer(0);
    // An unknown e-mail and a wrong password both give kFailed, so the code does not tell them
    // apart.
    if (!passwordMatches(db_, id, password, s.blob(1), s.blob(2), s.integer(3))) return kFailed;
    return startSession(id, session);
}

int AccountStore::loginWithFacebook(const std::string& token, Session& session) {
    if (!db_) return kFailed;
    if (token.empty()) return kInvalidFacebook;
    Statement s(db_, "SELECT user_id FROM accounts WHERE facebook_hash = ?");
    s.bind(1, sha256(token));
    if (s.step() != SQLITE_ROW) return kFacebookUnknown;
    return startSession(s.integer(0), session);
}

bool AccountStore::checkSession(const std::string& userId, const std::string& sessionKey) {
    // The id must be spelled as parseUserId accepts it: "7" can match account 7, "07" cannot.
    const long long id = parseUserId(userId);
    if (!db_ || id <= 0 || sessionKey.empty()) return false;
    Statement s(db_, "SELECT session_hash FROM accounts WHERE user_id = ?");
    s.bind(1, id);
    return s.step() == SQLITE_ROW && sameBytes(s.blob(0), sha256(sessionKey));
}

int AccountStore::retrievePassword(const std::string& email) {
    if (!db_ || email.empty()) return kFailed;
    // The test > 0 also turns the -1 of a failed count into kFailed.
    return countWhere("SELECT COUNT(*) FROM accounts WHERE email = ?", lower(email)) > 0 ? kOk : kFailed;
}

int AccountStore::changePassword(const std::string& userId, const std::string& current,
                                 const std::string& replacement) {
    const long long id = parseUserId(userId);
    // An impossible current password is simply a wrong one, kFailed; only a bad replacement gets
    // kInvalidPassword.
    if (!db_ || id <= 0 || !isValidPassword(current)) return kFailed;
    if (!isValidPassword(replacement)) return kInvalidPassword;
    {
        // The enclosing block finalizes this read before the update below is prepared.
        Statement s(db_, "SELECT password_salt, password_hash, iterations FROM accounts WHERE user_id = ?");
        s.bind(1, id);
        if (s.step() != SQLITE_ROW || !passwordMatches(db_, id, current, s.blob(0), s.blob(1), s.integer(2)))
            return kFailed;
    }
    Bytes salt, hash;
    if (!hashPassword(replacement, salt, hash)) return kFailed;
    // Salt, hash and count change in one statement, so a row never pairs the new hash with the old
    // salt.
    Statement s(db_, "UPDATE accounts SET password_salt = ?, password_hash = ?, iterations = ? WHERE user_id = ?");
    s.bind(1, salt).bind(2, hash).bind(3, static_cast<long long>(kPasswordIterations)).bind(4, id);
    return s.step() == SQLITE_DONE ? kOk : kFailed;
}

int AccountStore::setCommanderName(const std::string& userId, const std::string& name) {
    const long long id = parseUserId(userId);
    if (!db_ || id <= 0 || !isValidCommanderName(name)) return kFailed;
    // A row does not collide with itself, so an account can change Ann to ANN, while another
    // account's ann gives kNameInUse.
    Statement s(db_, "UPDATE accounts SET commander_name = ? WHERE user_id = ?");
    s.bind(1, name).bind(2, id);
    const int rc = s.step();
    if (rc == SQLITE_CONSTRAINT) return kNameInUse;
    // An update that matches no row still ends in SQLITE_DONE, so the change count is what shows
    // that the account exists.
    return rc == SQLITE_DONE && sqlite3_changes(db_) == 1 ? kOk : kFailed;
}

int AccountStore::linkFacebook(const std::string& userId, const std::string& token) {
    const long long id = parseUserId(userId);
    if (!db_ || id <= 0) return kFailed;
    if (token.empty()) return kFacebookMissing;
    {
        // No row means an unknown account; 1 means that a token is already stored. An existing
        // link is never overwritten, even with the same token.
        Statement linked(db_, "SELECT facebook_hash IS NOT NULL FROM accounts WHERE user_id = ?");
        linked.bind(1, id);
        if (linked.step() != SQLITE_ROW) return kFailed;
        if (linked.integer(0) != 0) return kAlreadyLinked;
    }
    Statement s(db_, "UPDATE accounts SET facebook_hash = ? WHERE user_id = ?");
    s.bind(1, sha256(token)).bind(2, id);
    const int rc = s.step();
    if (rc == SQLITE_CONSTRAINT) return kLinkFacebookInUse;
    return rc == SQLITE_DONE && sqlite3_changes(db_) == 1 ? kOk : kFailed;
}

std::string AccountStore::commanderName(const std::string& userId) {
    const long long id = parseUserId(userId);
    if (!db_ || id <= 0) return "";
    Statement s(db_, "SELECT commander_name FROM accounts WHERE user_id = ?");
    s.bind(1, id);
    // A NULL name comes back from text as "", the same answer as for an unknown account.
    return s.step() == SQLITE_ROW ? s.text(0) : "";
}

std::string AccountStore::userIdOfCommander(const std::string& name) {
    if (!db_ || name.empty()) return "";
    Statement s(db_, "SELECT user_id FROM accounts WHERE commander_name = ?");
    // The name needs no lower-casing, since the column's NOCASE collation applies to this
    // comparison.
    s.bind(1, name);
    return s.step() == SQLITE_ROW ? std::to_string(s.integer(0)) : "";
}

}  // namespace devserver
