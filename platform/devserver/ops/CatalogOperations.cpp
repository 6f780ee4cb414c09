/*
 * Answers the patch list and the catalog patches by copying replies the world's catalogs hold
 * ready; a catalog with no patch gets return code -1.
 */
#include "devserver/ops/CatalogOperations.h"

#include "devserver/ops/GameOperations.h"
#include "devserver/world/WorldCatalogs.h"
#include "net/game/OperationTable.h"

namespace devserver {

void CatalogOperations::install(GameOperations& ops, const WorldCatalogs& world) {
    using Request = GameOperations::Request;
    // The handlers capture this pointer by value and run after install has returned.
    const WorldCatalogs* catalogs = &world;
    ops.add({OpCode::PatchList},
            [catalogs](const Request&, OperationReply& reply) { reply.parameters = catalogs->patchListReply(); });
    for (const WorldCatalogs::Catalog& c : WorldCatalogs::catalogs()) {
        ops.add({c.patchOperation}, [catalogs](const Request& r, OperationReply& reply) {
            if (const RT::Hashtable* patch = catalogs->patchReply(r.operationCode)) reply.parameters = *patch;
            else reply.returnCode = -1;
        });
    }
}

}  // namespace devserver
