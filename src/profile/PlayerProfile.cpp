/*
 * Turns the server's reply tables into the player account that the screens read, and answers
 * lookups in it. A parser first decides whether it can use the reply, then stamps a time where one
 * is kept, then replaces or merges its part of the account through the row readers above it. That
 * order keeps a rejected reply from half-changing the account; the refusal of purchased products
 * is the one failure that still changes something. The lookups return pointers into the same
 * vectors that the parsers refill, so a pointer must not be held across a reply. The banner's
 * sigils and colours come from a local plist instead of a reply.
 */
#include "profile/PlayerProfile.h"

#include <algorithm>

#include "app/AppServices.h"
#include "engine/Containers.h"
#include "engine/Platform.h"
#include "engine/Plist.h"
#include "net/realtime/Hashtable.h"
#include "net/realtime/JString.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/UTF8String.h"
#include "profile/GameDataCatalog.h"

namespace {

using engine::platform::LogLevel;
using engine::platform::logf;

// One channel of a colour entry: a decimal text, kept within a byte.
std::uint8_t colourChannel(const engine::Dictionary& entry, const char* key, std::size_t index) {
    // A missing key is read as 0, which is within range, so the test below has to check the
    // pointer as well or the gap would pass without a warning. Out-of-range numbers go to the
    // nearer end: 300 becomes 255 and -5 becomes 0.
    const engine::String* text = entry.valueForKey(key);
    const int value = text ? text->intValue() : 0;
    if (!text || value < 0 || value > 255)
        logf(LogLevel::Warn, "PlayerProfile", "banner colour %zu: \"%s\" is not 0 to 255; %d used", index + 1, key,
             std::clamp(value, 0, 255));
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Scans from the front and returns a pointer into the vector itself, so callers can edit the
// record in place. Adding to, erasing from or replacing the list can leave that pointer dangling.
template <class T, class Pred>
T* firstWhere(std::vector<T>& list, Pred pred) {
    for (T& item : list)
        if (pred(item)) return &item;
    return nullptr;
}

constexpr const char* kTag = "PlayerProfile";

int nowSeconds() { return static_cast<int>(engine::platform::wallSeconds()); }

// A reply's top-level int; 0 when missing or mistyped.
int byteKeyedInt(const RT::Hashtable& parameters, char key) {
    int value = 0;
    CatalogReply::asInt(CatalogReply::byteKeyed(parameters, key), value);
    return value;
}

// Accepts a single FLOAT only. An int under the key is not converted and gives 0, as does an array
// of floats, and the type is checked before the elements are read as float.
float floatAt(const RT::Hashtable& entry, int key) {
    const RT::Object* value = entry.getValue(RT::KeyObject<int>(key));
    if (!value || value->getType() != RT::TypeCode::FLOAT || value->getDimensions() != 0) return 0;
    const float* v = value->elements<float>();
    return v ? *v : 0;
}

// The reply's table under a byte key, or null (logged) when the reply timed
// out or the table is missing or not a table.
const RT::Hashtable* replyTable(const RT::Hashtable* parameters, char key, const char* reply) {
    // Tested first because the lookup below dereferences the pointer. A non-null result therefore
    // also tells the caller that parameters is non-null, and the parsers rely on this when they
    // read further top-level keys.
    if (!parameters) {
        logf(LogLevel::Warn, kTag, "%s reply without parameters; the profile is unchanged", reply);
        return nullptr;
    }
    const RT::Hashtable* table = CatalogReply::asTable(CatalogReply::byteKeyed(*parameters, key));
    if (!table) logf(LogLevel::Warn, kTag, "%s reply without its table '%c'; the profile is unchanged", reply, key);
    return table;
}

// Calls each(key, row) for every row of a table whose value is a table, in
// the table's order; other rows are skipped (logged). The key is 0 when it is
// not an int.
template <class Each>
void forEachRow(const RT::Hashtable& table, const char* what, Each each) {
    for (unsigned i = 0; i < table.size(); ++i) {
        const RT::Hashtable* row = CatalogReply::asTable(&table[i]);
        if (!row) {
            logf(LogLevel::Warn, kTag, "%s: entry %u is not a table; skipped", what, i + 1);
            continue;
        }
        int key = 0;
        // The result is not checked: a row with an unusable key is still passed on, with 0. This
        // suits tables whose rows carry their ids inside them, and callers of this helper ignore
        // the key.
        CatalogReply::asInt(&table.getKeyAt(i), key);
        each(key, *row);
    }
}

// Like forEachRow, for tables keyed by the record's id: rows whose key is not
// an int are skipped too.
template <class Each>
void forEachIdRow(const RT::Hashtable& table, const char* what, Each each) {
    for (unsigned i = 0; i < table.size(); ++i) {
        int key = 0;
        const RT::Hashtable* row = CatalogReply::asTable(&table[i]);
        // The key becomes the record's id here, so a row without an int key cannot go through as
        // 0: it would look like a real record with id 0.
        if (!row || !CatalogReply::asInt(&table.getKeyAt(i), key)) {
            logf(LogLevel::Warn, kTag, "%s: entry %u is not a table under an int id; skipped", what, i + 1);
            continue;
        }
        each(key, *row);
    }
}

// Lets an optional nested table be read like a present one: loops over it run zero times. The
// empty table is static because the returned reference must outlive this call.
const RT::Hashtable& tableOrEmpty(const RT::Hashtable* table) {
    static const RT::Hashtable empty;
    return table ? *table : empty;
}

std::vector<Brigade> readBrigades(const RT::Hashtable& table) {
    std::vector<Brigade> list;
    forEachIdRow(table, "stat brigades", [&list](int key, const RT::Hashtable& row) {
        Brigade b;
        // The row's key identifies this one brigade and is what getBrigadeWithID searches for; the
        // type id is a separate value inside the row.
        b.progressId = key;
        b.brigadeTypeId = CatalogReply::intAt(row, 1);
        b.name = CatalogReply::stringAt(row, 2);
        b.flag = CatalogReply::boolAt(row, 3);
        b.inDivision = CatalogReply::boolAt(row, 4);
        b.cooldown = CatalogReply::intAt(row, 5);
        list.push_back(std::move(b));
    });
    return list;
}

std::vector<Division> readDivisions(const RT::Hashtable& table) {
    std::vector<Division> list;
    forEachIdRow(table, "stat divisions", [&list](int key, const RT::Hashtable& row) {
        Division d;
        d.id = key;
        d.name = CatalogReply::stringAt(row, 1);
        d.inMultiplayerMatch = CatalogReply::boolAt(row, 3);
        d.onContract = CatalogReply::boolAt(row, 4);
        // The slots are a table nested in the division's row, keyed by slot number. They are added
        // to d while it is still local, before it is moved into the list. A division without that
        // table is kept with no slots.
        forEachIdRow(tableOrEmpty(CatalogReply::tableAt(row, 2)), "division slots",
                     [&d](int slot, const RT::Hashtable& slotRow) {
                         d.slots.push_back({slot, CatalogReply::intAt(slotRow, 1)});
                     });
        list.push_back(std::move(d));
    });
    // Divisions with equal order keep the order in which the server sent them.
    std::stable_sort(list.begin(), list.end());
    return list;
}

// Medal ids by position: position 2 is the first element; a position beyond
// the entry count has no element and is dropped.
std::vector<BrigadeType> readBrigadeTypes(const RT::Hashtable& table) {
    std::vector<BrigadeType> list;
    forEachRow(table, "stat brigade types", [&list](int, const RT::Hashtable& row) {
        BrigadeType t;
        t.brigadeTypeId = CatalogReply::intAt(row, 1);
        t.experience = CatalogReply::intAt(row, 2);
        t.rankId = CatalogReply::intAt(row, 3);
        const RT::Hashtable& medals = tableOrEmpty(CatalogReply::tableAt(row, 4));
        // Sized by the number of entries, with 0 marking a place that no medal fills. With three
        // entries, positions 2, 3 and 4 fill elements 0, 1 and 2; position 5 would be element 3
        // and is dropped, and position 1 gives -1 and is dropped too. If two medals name the same
        // position, the later one stays.
        t.medalIds.assign(medals.size(), 0);
        forEachRow(medals, "brigade type medals", [&t](int, const RT::Hashtable& medal) {
            // Widened before the subtraction so that a very low position cannot overflow int.
            const long long index = static_cast<long long>(CatalogReply::intAt(medal, 4)) - 2;
            if (index < 0 || index >= static_cast<long long>(t.medalIds.size())) return;
            t.medalIds[static_cast<std::size_t>(index)] = CatalogReply::intAt(medal, 1);
        });
        list.push_back(std::move(t));
    });
    return list;
}

MatchSummary readMatchSummary(const RT::Hashtable& row) {
    MatchSummary m;
    // Field 3 changes meaning with field 11. With 3 holding 40 and 11 holding 7, the entry is
    // match 40 from request 7; with 3 holding 7 and 11 holding 0, it is request 7 with no match
    // yet. The request id is thus 7 both times, which lets the list merge replace a request with
    // the match it became.
    const int id3 = CatalogReply::intAt(row, 3);
    const int id11 = CatalogReply::intAt(row, 11);
    m.matchId = id11 != 0 ? id3 : 0;
    m.requestId = id11 != 0 ? id11 : id3;
    // Provisional: the last step of this function may turn a finished status into the player's
    // turn, and it needs this value in place to decide.
    m.status = static_cast<MatchStatus>(CatalogReply::intAt(row, 1));
    m.opponentName = CatalogReply::stringAt(row, 2);
    m.countdown = CatalogReply::intAt(row, 4);
    m.age = CatalogReply::intAt(row, 6);
    m.value7 = CatalogReply::intAt(row, 7);
    m.value8 = CatalogReply::intAt(row, 8);
    m.turnNumber = CatalogReply::intAt(row, 9);
    m.unreadChatCount = CatalogReply::intAt(row, 12);
    m.noView = CatalogReply::boolAt(row, 13);
    const RT::Hashtable& banner = tableOrEmpty(CatalogReply::tableAt(row, 5));
    // The banner values sit under consecutive int keys from 102 up, in the order of the values
    // array.
    for (std::size_t i = 0; i < m.opponentBanner.values.size(); ++i)
        m.opponentBanner.values[i] = CatalogReply::intAt(banner, 102 + static_cast<int>(i));
    // A finished match the player has still to look at counts as a turn.
    if (CatalogReply::boolAt(row, 10) && isFinishedMatchStatus(m.status)) m.status = MatchStatusTurnMy;
    return m;
}

// Keeps the first `keep` entries that match, in list order.
template <class Pred>
void keepFirst(std::vector<MatchSummary>& list, std::size_t keep, Pred pred) {
    std::size_t seen = 0;
    // The && makes the counter move only on matching entries, so the others are neither counted
    // nor removed. With keep at 2 and the kinds A, A, B, A, the last A is the third match and
    // goes, while B stays. The counter is captured by reference, so copies of the predicate made
    // inside the algorithm share one count.
    std::erase_if(list, [&](const MatchSummary& m) { return pred(m.status) && ++seen > keep; });
}

Contract readContract(int id, const RT::Hashtable& row) {
    Contract c;
    c.id = id;
    c.name = CatalogReply::stringAt(row, 2);
    c.description = CatalogReply::stringAt(row, 3);
    c.text4 = CatalogReply::stringAt(row, 4);
    c.image = CatalogReply::stringAt(row, 5);
    c.contractType = CatalogReply::intAt(row, 6);
    c.text9 = CatalogReply::stringAt(row, 9);
    c.text10 = CatalogReply::stringAt(row, 10);
    c.value11 = CatalogReply::intAt(row, 11);
    c.value12 = CatalogReply::intAt(row, 12);
    c.positionX = floatAt(row, 13);
    c.positionY = floatAt(row, 14);
    c.state = CatalogReply::intAt(row, 15);
    c.nation = CatalogReply::intAt(row, 16);
    c.silverCost = CatalogReply::intAt(row, 18);
    c.value20 = CatalogReply::intAt(row, 20);
    c.matchId = CatalogReply::intAt(row, 22);
    // Called after the texts are filled in, since it takes no arguments and can only work on what
    // the contract already holds.
    c.cleanStringsForDisplay();
    return c;
}

// The string values of a table, in order; other values are skipped (logged).
std::vector<std::string> readStrings(const RT::Hashtable& table, const char* what) {
    std::vector<std::string> list;
    for (unsigned i = 0; i < table.size(); ++i) {
        const RT::Object& value = table[i];
        // Both the type and the dimensions are checked before the value is read as a string, so an
        // array of strings counts as unusable and is skipped.
        const RT::JString* text = value.getType() == RT::TypeCode::STRING && value.getDimensions() == 0
                                      ? value.elements<RT::JString>()
                                      : nullptr;
        if (!text) {
            logf(LogLevel::Warn, kTag, "%s: entry %u is not a string; skipped", what, i + 1);
            continue;
        }
        list.push_back(RT::toUTF8(text->cstr(), text->length()));
    }
    return list;
}

// A case-sensitive match anywhere in the id: "pack.premium.1" counts and "Premium" does not.
bool containsPremium(const std::string& id) { return id.find("premium") != std::string::npos; }

}  // namespace

PlayerProfile& PlayerProfile::sharedProfile() {
    // The two functions tell the service registry how to make and destroy the profile. It owns the
    // object, so callers must not delete what they get here.
    return *AppServices::current().get<PlayerProfile>([] { return new PlayerProfile(); },
                                                      [](PlayerProfile* profile) { delete profile; });
}

// Assigns over the existing object instead of making a new one, so references to the profile stay
// good. Pointers to records inside its lists do not.
void PlayerProfile::resetSharedProfile() { sharedProfile() = PlayerProfile(); }

void PlayerProfile::setSceneTarget(SceneTarget target, int data) {
    sceneTarget_ = target;
    sceneTargetData_ = data;
}

Brigade* PlayerProfile::getBrigadeWithID(int progressId) {
    return firstWhere(brigades, [progressId](const Brigade& b) { return b.progressId == progressId; });
}

BrigadeType* PlayerProfile::getBrigadeTypeWithID(int brigadeTypeId) {
    return firstWhere(brigadeTypes, [brigadeTypeId](const BrigadeType& t) { return t.brigadeTypeId == brigadeTypeId; });
}

Division* PlayerProfile::getDivisionWithID(int divisionId) {
    return firstWhere(divisions, [divisionId](const Division& d) { return d.id == divisionId; });
}

Contract* PlayerProfile::getContractWithID(int contractId) {
    return firstWhere(contracts, [contractId](const Contract& c) { return c.id == contractId; });
}

int PlayerProfile::getFavourForNation(int nation) const {
    // The lower bound is tested before the cast, because a negative nation would turn into a huge
    // unsigned index.
    return nation >= 0 && nation < kNationCount ? favour_[static_cast<std::size_t>(nation)] : 0;
}

void PlayerProfile::setFavourForNation(int favour, int nation) {
    if (nation >= 0 && nation < kNationCount) favour_[static_cast<std::size_t>(nation)] = favour;
}

// The two go together: with the list emptied but the old server time kept, the next request would
// not ask for the whole list. The local update time can stay, as it is only used to age entries
// and none are left.
void PlayerProfile::clearMatchSummaries() {
    matchSummaries.clear();
    matchSummariesServerTime_ = 0;
}

// Searches from the back and changes only the first hit. The entry keeps its place, and the list
// is not sorted or trimmed again until the next list reply.
void PlayerProfile::updateMatchWithNewStatus(int matchId, MatchStatus status) {
    for (auto it = matchSummaries.rbegin(); it != matchSummaries.rend(); ++it) {
        if (it->matchId == matchId) {
            it->status = status;
            return;
        }
    }
}

void PlayerProfile::updateMatchWithNewUnreadMessageCount(int matchId, int count) {
    for (auto it = matchSummaries.rbegin(); it != matchSummaries.rend(); ++it) {
        if (it->matchId == matchId) {
            it->unreadChatCount = count;
            return;
        }
    }
}

int PlayerProfile::countMatchesAwaitingPlayer() const {
    // Counted afresh on each call, so a status changed by updateMatchWithNewStatus shows at once.
    // Finished matches still to be looked at are included, because readMatchSummary gives them the
    // player's turn status.
    return static_cast<int>(std::count_if(matchSummaries.begin(), matchSummaries.end(), [](const MatchSummary& m) {
        return m.status == MatchStatusMyRequestPending || m.status == MatchStatusTurnMy;
    }));
}

bool PlayerProfile::getProductPurchased(const char* productId) const {
    // Comparing a std::string with a null pointer is undefined, so null has to be turned away
    // before the search.
    if (!productId) return false;
    return std::find(purchasedProductIds.begin(), purchasedProductIds.end(), productId) != purchasedProductIds.end();
}

// Only ever raises the premium flag. Whoever empties the id list must lower the flag as well, as
// the purchased-products parser does. An id added twice is held twice, which does not alter what
// getProductPurchased answers.
void PlayerProfile::addProductPurchasedID(const std::string& productId) {
    purchasedProductIds.push_back(productId);
    if (containsPremium(productId)) hasPremiumPurchase = true;
}

bool PlayerProfile::getBannerItemUnlock(int itemType, int itemId) const {
    // Types count from 1 and the array from 0, so type 1 reads element 0 and type 8 element 7. The
    // check keeps type 0 from wrapping round to a huge index.
    if (itemType < 1 || itemType > kBannerItemTypes) return false;
    const std::vector<int>& list = bannerItemUnlocks[static_cast<std::size_t>(itemType - 1)];
    return std::find(list.begin(), list.end(), itemId) != list.end();
}

void PlayerProfile::addBannerItemUnlock(int itemType, int itemId) {
    if (itemType < 1 || itemType > kBannerItemTypes) return;
    bannerItemUnlocks[static_cast<std::size_t>(itemType - 1)].push_back(itemId);
}

bool PlayerProfile::storeDataFromRetrieveStat(int returnCode, const RT::Hashtable* parameters) {
    if (returnCode != 1) return false;
    const RT::Hashtable* player = replyTable(parameters, 'f', "stat");
    // An empty player table would blank the whole profile.
    if (!player || player->size() == 0) {
        if (player) logf(LogLevel::Warn, kTag, "stat reply with an empty player table; the profile is unchanged");
        return false;
    }
    // Stamped only once the reply is accepted. Brigade cooldowns count from this time, so moving
    // it for a rejected reply would stretch the cooldowns already held.
    statUpdateTime_ = nowSeconds();

    // Unlike the lists below, favours are updated one by one: a nation with no row in the reply
    // keeps the favour it had.
    forEachRow(tableOrEmpty(CatalogReply::tableAt(*player, 5)), "stat favours", [this](int, const RT::Hashtable& row) {
        setFavourForNation(CatalogReply::intAt(row, 2), CatalogReply::intAt(row, 1));
    });
    // These three lists are replaced whole, so pointers from the brigade, type and division
    // lookups end here. A missing nested table empties its list.
    brigades = readBrigades(tableOrEmpty(CatalogReply::tableAt(*player, 12)));
    divisions = readDivisions(tableOrEmpty(CatalogReply::tableAt(*player, 13)));
    brigadeTypes = readBrigadeTypes(tableOrEmpty(CatalogReply::tableAt(*player, 14)));

    commanderName_ = CatalogReply::stringAt(*player, 1);
    nation_ = CatalogReply::intAt(*player, 3);
    crests_ = CatalogReply::intAt(*player, 9);
    silver_ = CatalogReply::intAt(*player, 10);
    campaignCompleted_ = CatalogReply::intAt(*player, 11) > 0;
    playerId_ = CatalogReply::intAt(*player, 18);
    lodestoneToSilverValue_ = CatalogReply::intAt(*player, 19);
    playerLevel_ = CatalogReply::intAt(*player, 20);
    playerXP_ = CatalogReply::intAt(*player, 21);
    tutorialState = CatalogReply::intAt(*player, 22);
    linkedFacebookId = CatalogReply::stringAt(*player, 23);
    silverToLodestoneValue_ = CatalogReply::intAt(*player, 24);
    return true;
}

bool PlayerProfile::storeDataFromMatchMakingGameListRefresh(int returnCode, const RT::Hashtable* parameters) {
    if (returnCode != 1) return false;
    const RT::Hashtable* entries = replyTable(parameters, 'f', "match list");
    if (!entries) return false;

    // Every entry held counts from the new update time.
    const int now = nowSeconds();
    // Must be worked out before the update time is overwritten. If the last reply came at 1000 and
    // this one at 1030, elapsed is 30: a held countdown of 100 becomes 70 and an age of 5 becomes
    // 35. The subtraction is done in long long and then brought within int, which matters for the
    // first reply, when the old time is 0.
    const int elapsed = saturatedInt(static_cast<long long>(now) - matchSummariesUpdateTime_);
    matchSummariesUpdateTime_ = now;
    // Runs before the merge because the reply's own rows are already as of now; ageing them too
    // would count the gap twice. A countdown may pass below 0 and is not stopped there.
    for (MatchSummary& m : matchSummaries) {
        m.countdown = saturatedInt(static_cast<long long>(m.countdown) - elapsed);
        m.age = saturatedInt(static_cast<long long>(m.age) + elapsed);
    }

    randomChallengesInProgress = byteKeyedInt(*parameters, 'h');
    // The server's own time, kept apart from the local clock reading above: this one goes back
    // with the next request, while the local one measures elapsed time.
    matchSummariesServerTime_ = byteKeyedInt(*parameters, 'g');

    forEachRow(*entries, "match list", [this](int, const RT::Hashtable& row) {
        MatchSummary m = readMatchSummary(row);
        auto same = std::find_if(matchSummaries.begin(), matchSummaries.end(),
                                 [&m](const MatchSummary& held) { return held.requestId == m.requestId; });
        // The held entry is removed and the new one appended, so the reply wins over what was
        // held, and a later row wins over an earlier one with the same request id. The order this
        // upsets is restored by the sort below.
        if (same != matchSummaries.end()) matchSummaries.erase(same);
        matchSummaries.push_back(std::move(m));
    });

    // Has to come before the trimming, which keeps entries by list position; on an unsorted list
    // it could drop the newest ones.
    std::stable_sort(matchSummaries.begin(), matchSummaries.end(), MatchSummary::compareNewestFirst);
    // The two kinds are counted separately. With 12 finished and 3 declined entries, the 2 oldest
    // finished ones go and all 3 declined ones stay.
    keepFirst(matchSummaries, kKeptMatchesPerKind, isFinishedMatchStatus);
    keepFirst(matchSummaries, kKeptMatchesPerKind, isDeclinedOrRetractedMatchStatus);
    return true;
}

bool PlayerProfile::storeDataFromRetrieveContracts(int returnCode, const RT::Hashtable* parameters) {
    if (returnCode != 1) return false;
    const RT::Hashtable* entries = replyTable(parameters, 'f', "contracts");
    if (!entries) return false;
    contractsUpdateTime_ = nowSeconds();
    // Cleared only after the table has been found, so an unusable reply leaves the old contracts
    // in place. Pointers from getContractWithID end here.
    contracts.clear();
    completedSkirmishes = byteKeyedInt(*parameters, 'g');
    secondsToSkirmishReset = byteKeyedInt(*parameters, 'h');
    secondsToMinorContractReset = byteKeyedInt(*parameters, 'i');
    forEachIdRow(*entries, "contracts",
                 [this](int id, const RT::Hashtable& row) { contracts.push_back(readContract(id, row)); });
    return true;
}

bool PlayerProfile::storeDataFromRetrievePurchasedProducts(int returnCode, const RT::Hashtable* parameters) {
    logf(LogLevel::Info, kTag, "Store Data from Retrieve Purchase Products");
    // A refusal empties the list; a time-out or another failure says nothing
    // of what the player owns.
    if (returnCode == -1) {
        purchasedProductIds.clear();
        hasPremiumPurchase = false;
        return false;
    }
    if (returnCode != 1) return false;
    const RT::Hashtable* ids = replyTable(parameters, 'f', "purchased products");
    if (!ids) return false;
    // The list and the flag are reset together, since the loop below can raise the flag but not
    // lower it.
    purchasedProductIds.clear();
    hasPremiumPurchase = false;
    for (std::string& id : readStrings(*ids, "purchased products")) addProductPurchasedID(id);
    return true;
}

bool PlayerProfile::storeDataFromRetrieveBanner(const RT::Hashtable* parameters) {
    if (!parameters) {
        logf(LogLevel::Warn, kTag, "banner reply without parameters; the banner is unchanged");
        return false;
    }
    // Filled as a local copy and stored only if at least one value was read. A value missing from
    // a partly filled reply keeps BannerData's initial value, not the one in the current banner.
    BannerData banner;
    bool any = false;
    // Runs over the keys 'f' to 'm'. As 'f' is 102 in ASCII, these are the same numbers as the
    // keys of an opponent's banner in the match list. The |= does not short-circuit, so all eight
    // are read even after the first success.
    for (int i = 0; i < 8; ++i)
        any |= CatalogReply::asInt(CatalogReply::byteKeyed(*parameters, static_cast<char>('f' + i)),
                                   banner.values[static_cast<std::size_t>(i)]);
    if (!any) {
        logf(LogLevel::Warn, kTag, "banner reply without banner values; the banner is unchanged");
        return false;
    }
    companyBanner = banner;
    return true;
}

bool PlayerProfile::storeDataFromRetrieveBannerItems(const RT::Hashtable* parameters) {
    const RT::Hashtable* items = replyTable(parameters, 'f', "banner items");
    if (!items) return false;
    // The reply is the full set of unlocks, so every type is emptied first; a type with no row in
    // it ends up with nothing unlocked.
    for (std::vector<int>& list : bannerItemUnlocks) list.clear();
    forEachRow(*items, "banner items", [this](int, const RT::Hashtable& row) {
        addBannerItemUnlock(CatalogReply::intAt(row, 1), CatalogReply::intAt(row, 2));
    });
    return true;
}

bool PlayerProfile::storeDataFromGetAllPurchasableItems(int returnCode, const RT::Hashtable* parameters) {
    if (returnCode != 1) return false;
    const RT::Hashtable* products = replyTable(parameters, 'g', "purchasable items");
    if (!products) return false;
    // Merges by product: a product in the reply has its id set replaced, and one that is not
    // mentioned keeps the set it had. Repeated item ids collapse in the set.
    forEachRow(*products, "purchasable items", [this](int, const RT::Hashtable& row) {
        std::set<int> ids;
        forEachRow(tableOrEmpty(CatalogReply::tableAt(row, 2)), "purchasable item ids",
                   [&ids](int, const RT::Hashtable& item) { ids.insert(CatalogReply::intAt(item, 2)); });
        purchasableItems[CatalogReply::stringAt(row, 1)] = std::move(ids);
    });
    return true;
}

bool PlayerProfile::storeDataFromRecruitBrigade(int returnCode, const RT::Hashtable* parameters) {
    if (returnCode != 1) return false;
    const RT::Hashtable* offered = replyTable(parameters, 'f', "recruit list");
    if (!offered) return false;
    // The offers and both advisor lists are emptied together, because one reply refills all three.
    recruitableBrigades.clear();
    hiredAdvisorIds.clear();
    hiredAdvisorSeconds.clear();
    recruitListUpdateTime_ = nowSeconds();
    forEachIdRow(*offered, "recruit list", [this](int id, const RT::Hashtable& row) {
        BrigadeRecruitable r;
        // The row key is a brigade type here, not the id of a single brigade as in the stat reply,
        // since an offered brigade does not belong to the player yet.
        r.brigade.brigadeTypeId = id;
        r.brigade.name = "Brigade Name";
        r.sortValue = CatalogReply::intAt(row, 2);
        recruitableBrigades.push_back(std::move(r));
    });
    // This table is optional: without it no advisors are listed, but the reply still counts as
    // stored.
    forEachRow(tableOrEmpty(CatalogReply::asTable(CatalogReply::byteKeyed(*parameters, 'g'))), "hired advisors",
               [this](int, const RT::Hashtable& row) {
                   // Both values are pushed for every row, which keeps the two lists the same
                   // length and an advisor's seconds at the advisor's index.
                   hiredAdvisorIds.push_back(CatalogReply::intAt(row, 1));
                   hiredAdvisorSeconds.push_back(CatalogReply::intAt(row, 2));
               });
    return true;
}

bool PlayerProfile::storeDataFromGetTraitsList(int returnCode, const RT::Hashtable* parameters) {
    if (returnCode != 1) return false;
    const RT::Hashtable* traits = replyTable(parameters, 'f', "traits");
    if (!traits) return false;
    traitIds.clear();
    const int count = static_cast<int>(traits->size());
    // The values are plain ints, not tables, so forEachRow would skip them. They are looked up by
    // the keys 0 to count - 1: three traits are read from keys 0, 1 and 2.
    for (int i = 0; i < count; ++i) traitIds.push_back(CatalogReply::intAt(*traits, i));
    std::sort(traitIds.begin(), traitIds.end());
    return true;
}

// Entries keep their places even when one is unreadable, since banner values
// index the lists by position.
void PlayerProfile::loadCompanyStandard(const std::string& file) {
    // Emptied before the file is read, so a failed load leaves empty lists instead of those of an
    // earlier load.
    sigilTypes.clear();
    bannerColours.clear();
    engine::Dictionary* root = engine::Plist::dictionaryFromFile(file);
    if (!root) {
        logf(LogLevel::Error, "PlayerProfile", "%s not read: no sigils or banner colours", file.c_str());
        return;
    }

    if (engine::Array* sigils = root->arrayForKey("SigilTypes")) {
        for (engine::Ref* item : *sigils) {
            auto* name = dynamic_cast<engine::String*>(item);
            if (!name)
                logf(LogLevel::Warn, "PlayerProfile", "sigil %zu is not an image name; not shown",
                     sigilTypes.size() + 1);
            // An unusable item still adds an empty name. If the second of three were left out, the
            // third would move to place 2 and banners using value 3 would miss it.
            sigilTypes.push_back(name ? name->getString() : std::string());
        }
    } else {
        logf(LogLevel::Warn, "PlayerProfile", "%s has no \"SigilTypes\" array", file.c_str());
    }

    if (engine::Array* colours = root->arrayForKey("BannerColours")) {
        for (engine::Ref* item : *colours) {
            // Taken before the push, so it is this entry's position from 0; the messages add 1 to
            // match how banner values count.
            const std::size_t index = bannerColours.size();
            auto* entry = dynamic_cast<engine::Dictionary*>(item);
            if (!entry) {
                logf(LogLevel::Warn, "PlayerProfile", "banner colour %zu is not a dictionary; white used", index + 1);
                bannerColours.push_back(engine::colors::white);
                continue;
            }
            // Elements of a braced list are evaluated left to right, so warnings about one colour
            // come in the order red, green, blue. A bad channel is corrected by itself and the
            // other two are kept.
            bannerColours.push_back({colourChannel(*entry, "Red", index), colourChannel(*entry, "Green", index),
                                     colourChannel(*entry, "Blue", index)});
        }
    } else {
        logf(LogLevel::Warn, "PlayerProfile", "%s has no \"BannerColours\" array", file.c_str());
    }
}
