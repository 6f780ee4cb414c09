#include "devserver/ops/AccountOperations.h"

#include "devserver/ops/AccountStore.h"
#include "devserver/ops/GameOperations.h"
#include "devserver/ops/LoginThrottle.h"
#include "net/game/OperationTable.h"
#include "net/realtime/KeyObject.h"

#include <cctype>
#include <memory>

namespace devserver {

void AccountOperations::install(GameOperations& ops, AccountStore& accounts, NamedHook onNamed) {
    using Request = GameOperations::Request;
    AccountStore* store = &accounts;
    // Logins and password changes share one count per account.
    auto throttle = std::make_shared<LoginThrottle>();
    const auto accountOfEmail = [store](const std::string& email) {
        if (const long long id = store->userIdOfEmail(email)) return std::to_string(id);
        if (email.size() > AccountStore::kMaxEmailLength) return std::string("of an over-long e-mail");
        std::string lowered = email;
        for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return "of e-mail " + lowered;
    };

    // With e-mail, 100 commander name, 103 password, 101 e-mail; with
    // Facebook, 101 "" and 99 the access token.
    ops.add({OpCode::RegisterOperation}, [store](const Request& r, OperationReply& reply) {
        // Told apart by key 99, so a Facebook registration without a token
        // answers -6 rather than an e-mail error.
        if (r.parameters.contains(RT::KeyObject<RT::nByte>(99)))
            reply.returnCode = static_cast<short>(store->registerWithFacebook(stringParameter(r.parameters, 99)));
        else
            reply.returnCode = static_cast<short>(store->registerWithEmail(stringParameter(r.parameters, 101),
                                                                           stringParameter(r.parameters, 103),
                                                                           stringParameter(r.parameters, 100)));
    });

    // With e-mail, 100 e-mail and 101 password; with Facebook, 99 the
    // token and 100 "". Success answers 102 the session key, 103 the user id.
    ops.add({OpCode::LoginOperation}, [store, throttle, accountOfEmail](const Request& r, OperationReply& reply) {
        AccountStore::Session session;
        const std::string email = stringParameter(r.parameters, 100);
        const std::string token = stringParameter(r.parameters, 99);
        int rc = AccountStore::kFailed;
        if (email.empty()) {
            rc = store->loginWithFacebook(token, session);
        } else if (const std::string account = accountOfEmail(email); throttle->allows(account, r.address)) {
            rc = store->loginWithEmail(email, stringParameter(r.parameters, 101), session);
            if (rc == AccountStore::kOk) throttle->succeeded(account);
            else throttle->failed(account, r.address);
        }
        reply.returnCode = static_cast<short>(rc);
        if (rc == AccountStore::kOk) {
            putString(reply.parameters, 102, session.sessionKey);
            putString(reply.parameters, 103, session.userId);
        }
    });

    // 102 the e-mail. Nothing is mailed from a development server.
    ops.add({OpCode::RetrievePassword}, [store](const Request& r, OperationReply& reply) {
        reply.returnCode = static_cast<short>(store->retrievePassword(stringParameter(r.parameters, 102)));
    });

    // 101 the user id, 102 the current and 103 the new password.
    // Needs no session, only a guess: limited as a login is.
    ops.add({OpCode::ChangePassword}, [store, throttle](const Request& r, OperationReply& reply) {
        const std::string userId = stringParameter(r.parameters, 101);
        const long long id = AccountStore::parseUserId(userId);
        const std::string account = std::to_string(id);
        if (id == 0 || !throttle->allows(account, r.address)) {
            reply.returnCode = AccountStore::kFailed;
            return;
        }
        const int rc =
            store->changePassword(userId, stringParameter(r.parameters, 102), stringParameter(r.parameters, 103));
        // A refused new password is refused before the current one is tried.
        if (rc == AccountStore::kOk) throttle->succeeded(account);
        else if (rc != AccountStore::kInvalidPassword) throttle->failed(account, r.address);
        reply.returnCode = static_cast<short>(rc);
    });

    // 103 the commander name; once it is stored the tutorial moves on.
    ops.add({OpCode::TutorialSetNationCommanderNameAndTutorialState},
            [store, onNamed](const Request& r, OperationReply& reply) {
                const int rc = store->setCommanderName(r.userId, stringParameter(r.parameters, 103));
                reply.returnCode = static_cast<short>(rc);
                if (rc == AccountStore::kOk && onNamed) onNamed(r.userId);
            });

    // 102 the Facebook token to link to the account.
    ops.add({OpCode::VorkLinkZKNToFacebook}, [store](const Request& r, OperationReply& reply) {
        reply.returnCode = static_cast<short>(store->linkFacebook(r.userId, stringParameter(r.parameters, 102)));
    });
}

}  // namespace devserver
