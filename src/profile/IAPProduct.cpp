/*
 * Describes the store product record to the shared catalog code and looks products up in the table
 * that code keeps. The field list sets the line order of the cache file, while patch values are
 * matched by key, so store type is third in the file but has key 9.
 */
#include "profile/IAPProduct.h"

#include <algorithm>

namespace {
using Catalog = GameDataCatalog<IAPProduct>;
}

const CatalogSchema<IAPProduct>& IAPProduct::schema() {
    static const CatalogSchema<IAPProduct> s{
        "IAPProduct",
        "/IAPProduct.dat",
        4,
        0,
        {
            {"product id", 1, catalogField<&IAPProduct::productId>},
            {"name", 2, catalogField<&IAPProduct::name>},
            {"store type", 9, catalogField<&IAPProduct::storeType>},
            {"shop type", 3, catalogField<&IAPProduct::shopType>},
            {"sort key", 4, catalogField<&IAPProduct::sortKey>},
            {"item type", 5, catalogField<&IAPProduct::itemType>, PatchForm::ItemTypeFromBool},
            {"value 6", 6, catalogField<&IAPProduct::value6>},
            {"value 7", 7, catalogField<&IAPProduct::value7>},
            {"value 8", 8, catalogField<&IAPProduct::value8>},
        },
        [](std::vector<IAPProduct>& table) { std::stable_sort(table.begin(), table.end()); },
    };
    return s;
}

std::vector<IAPProduct>& IAPProduct::getProductList() { return Catalog::table(); }

// Scans in sort-key order and returns null for an unknown id. The pointer leads into the shared
// table, so don't keep it across a load, patch or clear.
IAPProduct* IAPProduct::getProduct(const std::string& productId) {
    return Catalog::first([&productId](const IAPProduct& p) { return p.productId == productId; });
}
