/*
 * Reads and writes values in int-keyed hashtables of type-tagged objects. The typed reads look an
 * entry up, check its tag and fall back to a neutral value, so a caller cannot tell a missing key
 * from a wrongly typed one. Nested tables come back as references or pointers into their parent
 * and last only as long as it does, while strings and int lists come back as copies. The put
 * methods write layouts that the matching reads accept, int grids included.
 */
#include "battle/model/BattleTable.h"

#include <algorithm>

#include "net/realtime/KeyObject.h"
#include "net/realtime/UTF8String.h"
#include "net/realtime/ValueObject.h"

namespace {

// An array carries the type code of its elements, so the type alone would let one through; the
// dimension check keeps it out. A null value gives false.
bool isScalar(const RT::Object* value, RT::nByte type) {
    return value && value->getType() == type && value->getDimensions() == 0;
}

// The static outlives every call, so tableAt and parameterTable can return a reference even when
// they find no table.
const RT::Hashtable& emptyTable() {
    static const RT::Hashtable empty;
    return empty;
}

}  // namespace

const RT::Object* BattleTable::valueAt(const RT::Hashtable& table, int key) {
    return table.getValue(RT::KeyObject<int>(key));
}

int BattleTable::intAt(const RT::Hashtable& table, int key) {
    const RT::Object* v = valueAt(table, key);
    const int* p = isScalar(v, RT::TypeCode::INTEGER) ? v->elements<int>() : nullptr;
    return p ? *p : 0;
}

float BattleTable::floatAt(const RT::Hashtable& table, int key) {
    const RT::Object* v = valueAt(table, key);
    const float* p = isScalar(v, RT::TypeCode::FLOAT) ? v->elements<float>() : nullptr;
    return p ? *p : 0.0f;
}

bool BattleTable::boolAt(const RT::Hashtable& table, int key) {
    const RT::Object* v = valueAt(table, key);
    const bool* p = isScalar(v, RT::TypeCode::BOOLEAN) ? v->elements<bool>() : nullptr;
    return p && *p;
}

std::string BattleTable::stringAt(const RT::Hashtable& table, int key) {
    const RT::Object* v = valueAt(table, key);
    const RT::JString* p = isScalar(v, RT::TypeCode::STRING) ? v->elements<RT::JString>() : nullptr;
    return p ? RT::toUTF8(p->cstr(), p->length()) : std::string();
}

const RT::Hashtable* BattleTable::asTable(const RT::Object* value) {
    return isScalar(value, RT::TypeCode::HASHTABLE) ? value->elements<RT::Hashtable>() : nullptr;
}

const RT::Hashtable& BattleTable::tableAt(const RT::Hashtable& table, int key) {
    const RT::Hashtable* t = asTable(valueAt(table, key));
    return t ? *t : emptyTable();
}

std::vector<int> BattleTable::intListAt(const RT::Hashtable& table, int key) {
    const RT::ValueObject<int*> list(valueAt(table, key));
    const int* p = list.getDataAddress();
    if (!p) return {};
    // The count is a short, clamped at 0 so that a negative one gives an empty list, not an end
    // before the start.
    return std::vector<int>(p, p + std::max<short>(list.getCount(), 0));
}

bool BattleTable::copyIntGridAt(const RT::Hashtable& table, int key, MapArray& map) {
    const RT::Object* value = valueAt(table, key);
    if (!value || value->getType() != RT::TypeCode::INTEGER || value->getDimensions() != 2) return false;
    const int* cells = value->elements<int>();
    if (!cells) return false;
    const int rows = value->getSize()[0];
    const int columns = value->getSize()[1];
    const int w = std::min(rows, map.width());
    const int h = std::min(columns, map.height());
    // The index steps by the source's own column count, not the map's height; otherwise cells
    // would shift when the sizes differ. A 3 by 5 array read into a 4 by 4 map copies 3 by 4
    // cells, and (2, 1) comes from index 2 * 5 + 1 = 11.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) map.set(x, y, cells[static_cast<std::size_t>(x) * columns + y]);
    return true;
}

// Writes out only on success, so the caller's earlier value survives a key of another type.
bool BattleTable::intKeyOf(const RT::Object& key, int& out) {
    const int* p = isScalar(&key, RT::TypeCode::INTEGER) ? key.elements<int>() : nullptr;
    if (!p) return false;
    out = *p;
    return true;
}

const RT::Hashtable& BattleTable::parameterTable(const RT::Hashtable& parameters, RT::nByte key) {
    const RT::Hashtable* t = asTable(parameters.getValue(RT::KeyObject<RT::nByte>(key)));
    return t ? *t : emptyTable();
}

int BattleTable::parameterInt(const RT::Hashtable& parameters, RT::nByte key) {
    const RT::Object* v = parameters.getValue(RT::KeyObject<RT::nByte>(key));
    return isScalar(v, RT::TypeCode::INTEGER) ? *v->elements<int>() : 0;
}

void BattleTable::putInt(RT::Hashtable& table, int key, int value) {
    table.put(RT::KeyObject<int>(key), RT::ValueObject<int>(value));
}

void BattleTable::putBool(RT::Hashtable& table, int key, bool value) {
    table.put(RT::KeyObject<int>(key), RT::ValueObject<bool>(value));
}

void BattleTable::putFloat(RT::Hashtable& table, int key, float value) {
    table.put(RT::KeyObject<int>(key), RT::ValueObject<float>(value));
}

void BattleTable::putString(RT::Hashtable& table, int key, const std::string& value) {
    table.put(RT::KeyObject<int>(key), RT::ValueObject<RT::JString>(RT::JString(value)));
}

void BattleTable::putTable(RT::Hashtable& table, int key, const RT::Hashtable& value) {
    table.put(RT::KeyObject<int>(key), RT::ValueObject<RT::Hashtable>(value));
}

void BattleTable::putIntList(RT::Hashtable& table, int key, const std::vector<int>& values) {
    table.put(RT::KeyObject<int>(key), RT::ValueObject<int*>(values.data(), static_cast<short>(values.size())));
}

void BattleTable::putIntGrid(RT::Hashtable& table, int key, const MapArray& map) {
    std::vector<int> cells(static_cast<std::size_t>(map.width()) * map.height());
    // Cells are packed with the map's height as the stride, the order copyIntGridAt reads back. In
    // a 2 by 3 map, (1, 2) lands at 1 * 3 + 2 = 5, the last cell.
    for (int x = 0; x < map.width(); ++x)
        for (int y = 0; y < map.height(); ++y) cells[static_cast<std::size_t>(x) * map.height() + y] = map.get(x, y);
    const short sizes[2] = {static_cast<short>(map.width()), static_cast<short>(map.height())};
    table.put(RT::KeyObject<int>(key), RT::Object::fromElements(RT::TypeCode::INTEGER, 2, sizes, cells.data()));
}
