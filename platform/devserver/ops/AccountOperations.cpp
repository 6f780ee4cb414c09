#include "devserver/ops/AccountOperations.h"

#include "devserver/ops/AccountStore.h"
#include "devserver/ops/GameOperations.h"
#include "net/game/OperationTable.h"
#include "net/realtime/KeyObject.h"

namespace devserver {

void AccountOperations::install(GameOperations& ops, AccountStore& accounts, NamedHook onNamed) {
    using Request = GameOperations::Request;
    AccountStore* store = &accounts;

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
    ops.add({OpCode::LoginOperation}, [store](const Request& r, OperationReply& reply) {
        AccountStore::Session session;
        const std::string email = stringParameter(r.parameters, 100);
        const std::string token = stringParameter(r.parameters, 99);
        const int rc = email.empty() ? store->loginWithFacebook(token, session)
                                     : store->loginWithEmail(email, stringParameter(r.parameters, 101), session);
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
    ops.add({OpCode::ChangePassword}, [store](const Request& r, OperationReply& reply) {
        reply.returnCode = static_cast<short>(store->changePassword(
            stringParameter(r.parameters, 101), stringParameter(r.parameters, 102), stringParameter(r.parameters, 103)));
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
