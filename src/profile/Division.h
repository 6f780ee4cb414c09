#pragma once

#include <string>
#include <vector>

struct DivisionSlot {
    int slotNumber = 0;         // 1 to 4; 1 the leading place
    int brigadeProgressId = 0;  // 0 or less: empty
};

// One of the player's divisions.
class Division {
public:
    int id = 0;
    std::string name;
    std::vector<DivisionSlot> slots;
    bool onContract = false;
    bool inMultiplayerMatch = false;

    // The first slot of that number; -1 when there is none.
    int GetBrigadeProgressIDAtSlot(int slotNumber) const;
    // Into the first slot of that number, or a new slot at the end.
    void SetBrigadeProgressIDAtSlot(int slotNumber, int progressId);
    bool usableForContract() const;
    bool usableForMultiplayerGame() const;
    bool isSlot1Empty() const;
    bool isDivisionEmpty() const;
    int countNumberOfBrigades() const;
    bool containsBrigadeProgressID(int progressId) const;
    // Brigades the player does not own count as rested.
    bool isAnyBrigadeOnCooldown() const;

    static int getDivisionSlotForBrigadeID(int id);

    bool operator<(const Division& other) const { return id < other.id; }
    static bool compareUsableForContract(const Division& a, const Division& b) { return a.id < b.id; }
    static bool compareUsableForMultiplayerGame(const Division& a, const Division& b) { return a.id < b.id; }
};
