/*
 * Builds nested hashtables under int keys through chained calls: each setter wraps its value in
 * the matching value object and ends in put(), or hands the shared table member to BattleTable for
 * int lists and grids, then returns the same builder. A finished Table can be nested with h(),
 * read as a Hashtable, or wrapped by asParameter().
 */
#pragma once

#include <string>
#include <vector>

#include "battle/model/BattleTable.h"
#include "battle/model/MapArray.h"
#include "net/realtime/Hashtable.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"

namespace battletest {

// Int-keyed tables written the way the server sends them.
class Table {
public:
    Table& i(int key, int v) { return put(key, RT::ValueObject<int>(v)); }
    Table& f(int key, float v) { return put(key, RT::ValueObject<float>(v)); }
    Table& b(int key, bool v) { return put(key, RT::ValueObject<bool>(v)); }
    Table& s(int key, const std::string& v) { return put(key, RT::ValueObject<RT::JString>(RT::JString(v))); }
    Table& h(int key, const Table& v) { return put(key, RT::ValueObject<RT::Hashtable>(v.table)); }
    Table& list(int key, const std::vector<int>& v) {
        BattleTable::putIntList(table, key, v);
        return *this;
    }
    Table& grid(int key, const MapArray& m) {
        BattleTable::putIntGrid(table, key, m);
        return *this;
    }
    Table& put(int key, const RT::Object& v) {
        table.put(RT::KeyObject<int>(key), v);
        return *this;
    }
    // The reply parameter form: the table under a byte key.
    RT::Hashtable asParameter(RT::nByte key) const {
        RT::Hashtable p;
        p.put(RT::KeyObject<RT::nByte>(key), RT::ValueObject<RT::Hashtable>(table));
        return p;
    }
    // Gives a reference to the member, so it holds only as long as this Table lives.
    operator const RT::Hashtable&() const { return table; }

    RT::Hashtable table;
};

}  // namespace battletest
