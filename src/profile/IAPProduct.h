#pragma once

#include <climits>
#include <string>
#include <vector>

#include "net/realtime/Hashtable.h"
#include "profile/GameDataCatalog.h"

// The store's products, ordered by sort key. The billing bridge fills in the
// price texts the platform store reports.
class IAPProduct : public SyncedGameData<IAPProduct> {
public:
    // The type fields are kept as ints; these name the values the system
    // tells apart.
    enum IAPStoreType { IAPStoreTypeNotBilled = 3 };  // not handed to the platform billing service
    enum IAPShopType { IAPShopTypeCurrency = 2, IAPShopTypePremium = 3 };
    enum IAPShopItemType { IAPShopItemTypeTrue = 1, IAPShopItemTypeFalse = 2 };

    std::string productId;
    std::string name;
    int storeType = 0;  // an IAPStoreType
    int shopType = 0;   // an IAPShopType
    int itemType = 0;   // an IAPShopItemType
    int sortKey = INT_MAX;
    int value6 = 0;
    int value7 = 0;
    int value8 = 0;
    // Not part of the file or the patch.
    float price = -1.0f;
    std::string priceText;

    IAPProduct() = default;
    IAPProduct(std::string productId, std::string name, int storeType, int shopType, int itemType, int sortKey,
               int value6, int value7, int value8)
        : productId(std::move(productId)), name(std::move(name)), storeType(storeType), shopType(shopType),
          itemType(itemType), sortKey(sortKey), value6(value6), value7(value7), value8(value8) {}
    bool operator==(const IAPProduct&) const = default;
    bool operator<(const IAPProduct& other) const { return sortKey < other.sortKey; }

    static std::vector<IAPProduct>& getProductList();
    static IAPProduct* getProduct(const std::string& productId);

    static const CatalogSchema<IAPProduct>& schema();
};

extern template class GameDataCatalog<IAPProduct>;
