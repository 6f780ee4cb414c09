#include "profile/GameDataCatalog.h"

#include "net/realtime/JString.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/UTF8String.h"
#include "net/realtime/ValueObject.h"

namespace {

bool isScalar(const RT::Object* value, RT::nByte type) {
    return value && value->getType() == type && value->getDimensions() == 0;
}

const RT::Object* intKeyed(const RT::Hashtable& entry, int key) { return entry.getValue(RT::KeyObject<int>(key)); }

}  // namespace

const RT::Hashtable* CatalogReply::asTable(const RT::Object* value) {
    return isScalar(value, RT::TypeCode::HASHTABLE) ? value->elements<RT::Hashtable>() : nullptr;
}

bool CatalogReply::asInt(const RT::Object* value, int& out) {
    if (!isScalar(value, RT::TypeCode::INTEGER)) return false;
    const int* v = value->elements<int>();
    if (!v) return false;
    out = *v;
    return true;
}

int CatalogReply::intAt(const RT::Hashtable& entry, int key) {
    int v = 0;
    asInt(intKeyed(entry, key), v);
    return v;
}

bool CatalogReply::boolAt(const RT::Hashtable& entry, int key) {
    const RT::Object* value = intKeyed(entry, key);
    if (!isScalar(value, RT::TypeCode::BOOLEAN)) return false;
    const bool* v = value->elements<bool>();
    return v && *v;
}

std::string CatalogReply::stringAt(const RT::Hashtable& entry, int key) {
    const RT::Object* value = intKeyed(entry, key);
    if (!isScalar(value, RT::TypeCode::STRING)) return std::string();
    const RT::JString* s = value->elements<RT::JString>();
    return s ? RT::toUTF8(s->cstr(), s->length()) : std::string();
}

const RT::Hashtable* CatalogReply::tableAt(const RT::Hashtable& entry, int key) {
    return asTable(intKeyed(entry, key));
}

const RT::Object* CatalogReply::byteKeyed(const RT::Hashtable& parameters, char key) {
    return parameters.getValue(RT::KeyObject<RT::nByte>(static_cast<RT::nByte>(key)));
}
