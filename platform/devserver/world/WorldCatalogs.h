#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "net/realtime/Hashtable.h"

// The sample world's eleven game-data catalogs, read from the text files of
// a world folder (README.md there describes the format) and held as the
// parameter tables of their patch replies, ready to be sent with return code 1.
class WorldCatalogs {
public:
    // The protocol the client speaks; the patch list names it as kind 1.
    static constexpr int kProtocolVersion = 9;

    struct Catalog {
        const char* name;    // also the file name: "<name>.catalog"
        int kind;            // the number the patch list gives it
        int patchOperation;  // the operation code of its patch request
    };
    static const std::array<Catalog, 11>& catalogs();

    // Reads "<folder>/<name>.catalog" for every catalog. False, with the
    // first fault in *error, when one is missing or malformed; nothing is
    // kept then.
    bool load(const std::string& folder, std::string* error = nullptr);

    // The reply parameters of a patch request: 'g' the data version (int),
    // 'f' the records. Null for a code that is no catalog patch, or before
    // load.
    const RT::Hashtable* patchReply(int operationCode) const;
    const RT::Hashtable* patchReplyForKind(int kind) const;
    // The reply parameters of the patch list (operation 26): 'f' holds one
    // table {1: kind, 2: version} per entry, the protocol first.
    RT::Hashtable patchListReply(int protocolVersion = kProtocolVersion) const;

    // One catalog file's text; expectedName must match its "catalog" line.
    static bool parse(std::string_view text, const char* expectedName, RT::Hashtable& reply, int& version,
                      std::string* error);

private:
    struct Loaded {
        int version = 0;
        RT::Hashtable reply;
    };
    std::vector<Loaded> loaded_;  // in the order of catalogs()
};
