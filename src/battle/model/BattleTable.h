#pragma once

#include <string>
#include <vector>

#include "battle/model/MapArray.h"
#include "net/realtime/Hashtable.h"
#include "net/realtime/Object.h"

// Reading and writing the battle's int-keyed tables. A value is taken only
// when it has the expected type and no dimensions; otherwise it reads 0,
// 0.0, false, "" or an empty table.
class BattleTable {
public:
    static const RT::Object* valueAt(const RT::Hashtable& table, int key);
    static int intAt(const RT::Hashtable& table, int key);
    static float floatAt(const RT::Hashtable& table, int key);
    static bool boolAt(const RT::Hashtable& table, int key);
    static std::string stringAt(const RT::Hashtable& table, int key);
    // The nested table, or an empty one.
    static const RT::Hashtable& tableAt(const RT::Hashtable& table, int key);
    // A one-dimensional int array; empty when the value is none.
    static std::vector<int> intListAt(const RT::Hashtable& table, int key);
    // Copies a two-dimensional int array (first index x) into map where the
    // two overlap; false, map untouched, when the value is none.
    static bool copyIntGridAt(const RT::Hashtable& table, int key, MapArray& map);

    // The value as a table, or null.
    static const RT::Hashtable* asTable(const RT::Object* value);
    // The int key of an entry, or false when the key is of another type.
    static bool intKeyOf(const RT::Object& key, int& out);
    // A parameter of a reply (byte key), as a table; empty when absent.
    static const RT::Hashtable& parameterTable(const RT::Hashtable& parameters, RT::nByte key);
    // The int under a reply's byte key; 0 when missing or of another type.
    static int parameterInt(const RT::Hashtable& parameters, RT::nByte key);

    static void putInt(RT::Hashtable& table, int key, int value);
    static void putBool(RT::Hashtable& table, int key, bool value);
    static void putFloat(RT::Hashtable& table, int key, float value);
    static void putString(RT::Hashtable& table, int key, const std::string& value);
    static void putTable(RT::Hashtable& table, int key, const RT::Hashtable& value);
    static void putIntList(RT::Hashtable& table, int key, const std::vector<int>& values);
    static void putIntGrid(RT::Hashtable& table, int key, const MapArray& map);
};
