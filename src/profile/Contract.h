#pragma once

#include <string>

// One campaign contract, as the contracts reply gives it.
class Contract {
public:
    int id = 0;
    std::string name;
    int nation = 0;  // a NationID
    std::string description;
    std::string text4;
    std::string image;     // a picture file name, as the server sent it
    int contractType = 0;  // 1 and 4 major, 2 minor, 3 border skirmish, 5 training grounds
    int matchId = 0;       // the match of a contract in progress
    int state = 0;         // 1 can be started, 2 in progress
    int value20 = 0;
    std::string text9;
    std::string text10;
    float positionX = 0;  // fractions of the map's width and height
    float positionY = 0;
    int silverCost = 0;
    int value11 = 0;
    int value12 = 0;

    // Turns every backslash-n pair of the texts shown as paragraphs into a
    // line break.
    void cleanStringsForDisplay();
    // The image when it is a bare file name, else "" (logged).
    std::string getImageFileName() const;
};
