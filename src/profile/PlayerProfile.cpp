#include "profile/PlayerProfile.h"

namespace {

template <class T, class Pred>
T* firstWhere(std::vector<T>& list, Pred pred) {
    for (T& item : list)
        if (pred(item)) return &item;
    return nullptr;
}

}  // namespace

PlayerProfile& PlayerProfile::sharedProfile() {
    static PlayerProfile profile;
    return profile;
}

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
