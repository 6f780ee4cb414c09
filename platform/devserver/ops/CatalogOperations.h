#pragma once

class WorldCatalogs;

namespace devserver {

class GameOperations;

// The patch list (26) and the eleven catalog patches, answered from the
// sample world's catalogs (which must outlive the operations).
class CatalogOperations {
public:
    static void install(GameOperations& operations, const WorldCatalogs& world);
};

}  // namespace devserver
