/*
 * These tests pin a typed binary format by comparing its writer and reader with hand-written
 * bytes. Small builders make byte strings and Objects, and the write and read helpers pass them
 * through a new GpOperation per call, so no output, read position or error state carries over
 * between table cases. The golden cases tie each value to its bytes in both directions. Other
 * tables cover input with a surprising result, input that must be refused and values that must not
 * be written. The round trips and the truncation sweep then join writer and reader over larger
 * values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ValueTestSupport.h"
#include "net/realtime/GpOperation.h"

namespace {

using namespace rttest;
using RT::GpOperation;
using RT::Hashtable;
using RT::JString;
using RT::JVector;
using RT::Object;
using RT::ValueObject;
namespace TC = RT::TypeCode;

// Casts each int to a byte, so type letters, 0xFF and computed values can share one list. With i =
// 998, B({'k', i >> 8, i & 0xFF}) gives 'k', 0x03, 0xE6.
Bytes B(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<RT::nByte>(v));
    return out;
}

// The left operand is taken by value, so appending changes a copy and the caller's chunk can be
// used again.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A count of zero yields no bytes, which nestedTableBytes(1) needs for its innermost table.
Bytes repeat(const Bytes& chunk, int times) {
    Bytes out;
    for (int i = 0; i < times; ++i) out = out + chunk;
    return out;
}

// Stands for the last two flags of serialize: Game passes true and false, Internal true and true,
// Vector false and false. Vectors can be written only with the Vector pair, and the Internal pair
// selects the compact arrays.
enum class Form { Game, Internal, Vector };

// Returns the result without checking it, because RoundTrips has to accept some refusals. The
// output is copied after a failure too.
bool write(const Object& value, Bytes& out, Form form = Form::Game) {
    GpOperation op;
    const bool ok = op.serialize(value, true, form != Form::Vector, form == Form::Internal);
    out = op.getOutput();
    return ok;
}

// For values that must be writable. EXPECT_TRUE records a refusal but lets the caller go on with
// whatever output there is.
Bytes written(const Object& value, Form form = Form::Game) {
    Bytes out;
    EXPECT_TRUE(write(value, out, form));
    return out;
}

// Adds two checks to every read made through it: the position stays within the input, and the
// return value agrees with isMalformed(). The caller's out goes in as it is, so a test can fill it
// first and see whether a failure resets it.
bool read(const Bytes& bytes, Object& out, std::string* error = nullptr) {
    GpOperation op;
    op.setInput(bytes.data(), bytes.size());
    const bool ok = op.deserialize(out);
    EXPECT_LE(op.getReadPosition(), bytes.size());
    EXPECT_EQ(ok, !op.isMalformed());
    if (error) *error = op.getError();
    return ok;
}

Object readBack(const Bytes& bytes) {
    Object out;
    EXPECT_TRUE(read(bytes, out));
    return out;
}

// The local buffer ends with this call, so the returned Object is usable only if it no longer
// points into it. The same holds for the three builders below. The count is a short, which limits
// a list to 32767 elements.
Object byteArray(const std::vector<int>& values) {
    std::vector<RT::nByte> bytes(values.begin(), values.end());
    return ValueObject<RT::nByte*>(bytes.data(), static_cast<short>(bytes.size()));
}

Object stringArray(const std::vector<const char*>& values) {
    std::vector<JString> strings(values.begin(), values.end());
    return ValueObject<JString*>(strings.data(), static_cast<short>(strings.size()));
}

// Elements may differ in type and may be null, since each one is an Object. On the wire each
// carries its own type byte after the 'z' header.
Object valueArray(const std::vector<Object>& values) {
    return ValueObject<Object*>(values.data(), static_cast<short>(values.size()));
}

Object vectorOf(const std::vector<Object>& values) {
    JVector<Object> vector;
    for (const Object& v : values) vector.addElement(v);
    return Object(&vector, TC::VECTOR, 0);
}

// Entries go in from left to right. The order matters, because the golden bytes and the position
// checks expect tables to keep insertion order.
Hashtable tableOf(std::initializer_list<std::pair<Object, Object>> entries) {
    Hashtable table;
    for (const auto& [k, v] : entries) table.put(k, v);
    return table;
}

// Nested tables, depth levels in all.
Object nestedTables(int depth) {
    // The innermost, empty table is level one, so the loop starts at 1 and a depth of 3 wraps it
    // twice.
    Object value = tableValue(Hashtable());
    for (int i = 1; i < depth; ++i) value = tableValue(tableOf({{byteKey(1), value}}));
    return value;
}

// The bytes of nestedTables(depth). Each outer level is a table with one entry, byte key 1, whose
// value is the next level. Depth 2 gives 'h', 0, 1, 'b', 1, 'h', 0, 0.
Bytes nestedTableBytes(int depth) { return repeat(B({'h', 0, 1, 'b', 1}), depth - 1) + B({'h', 0, 0}); }

TEST(GpOperationTest, GoldenBytes) {
    struct Case {
        const char* name;
        Object value;
        Form form;
        Bytes bytes;
    };
    // Object takes the address of a float, so the value needs a named variable.
    const float onePointFive = 1.5f;
    const short shortsOne[] = {7};
    // Numbers are big-endian, with negatives in two's complement: short -2 is 0xFF, 0xFE. A typed
    // array writes 'y', a two-byte count and the element type once, then bare elements. In a
    // nested array the inner 'y' also stands once, but each row repeats its count and final type,
    // so the two by zero grid keeps its shape. The compact 'n' and 'x' forms use four-byte counts
    // instead. A vector writes its element type once, which is why its elements must share one.
    const Case cases[] = {
        {"int 1", intValue(1), Form::Game, B({'i', 0, 0, 0, 1})},
        {"int -1", intValue(-1), Form::Game, B({'i', 0xFF, 0xFF, 0xFF, 0xFF})},
        {"short -2", ValueObject<short>(short{-2}), Form::Game, B({'k', 0xFF, 0xFE})},
        {"byte 200", ValueObject<RT::nByte>(200), Form::Game, B({'b', 200})},
        {"64-bit", ValueObject<long long>(-2), Form::Game, B({'l', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE})},
        {"float", Object(&onePointFive, TC::FLOAT, 0), Form::Game, B({'f', 0x3F, 0xC0, 0, 0})},
        {"double", ValueObject<double>(-2.0), Form::Game, B({'d', 0xC0, 0, 0, 0, 0, 0, 0, 0})},
        {"bool", ValueObject<bool>(true), Form::Game, B({'o', 1})},
        {"null", Object(), Form::Game, B({'*'})},
        {"string e acute", stringValue("\xC3\xA9"), Form::Game, B({'s', 0, 2, 0xC3, 0xA9})},
        {"empty string", stringValue(""), Form::Game, B({'s', 0, 0})},
        {"table", tableValue(tableOf({{byteKey(1), intValue(5)}})), Form::Game,
         B({'h', 0, 1, 'b', 1, 'i', 0, 0, 0, 5})},
        {"empty table", tableValue(Hashtable()), Form::Game, B({'h', 0, 0})},
        {"int array, game", intArray({2, 3}), Form::Game, B({'y', 0, 2, 'i', 0, 0, 0, 2, 0, 0, 0, 3})},
        {"int array, internal", intArray({2, 3}), Form::Internal, B({'n', 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 3})},
        {"byte array, internal", byteArray({7, 8}), Form::Internal, B({'x', 0, 0, 0, 2, 7, 8})},
        {"string array, internal", stringArray({"a", ""}), Form::Internal, B({'a', 0, 2, 0, 1, 'a', 0, 0})},
        {"empty typed array", intArray({}), Form::Game, B({'y', 0, 0, 'i'})},
        {"two by two", intGrid({{1, 2}, {3, 4}}), Form::Game,
         B({'y', 0, 2, 'y', 0, 2, 'i', 0, 0, 0, 1, 0, 0, 0, 2, 0, 2, 'i', 0, 0, 0, 3, 0, 0, 0, 4})},
        {"two by zero", intGrid({{}, {}}), Form::Game, B({'y', 0, 2, 'y', 0, 0, 'i', 0, 0, 'i'})},
        {"string array, game", stringArray({"ab"}), Form::Game, B({'y', 0, 1, 's', 0, 2, 'a', 'b'})},
        {"array of values", valueArray({intValue(1), Object()}), Form::Game, B({'z', 0, 2, 'i', 0, 0, 0, 1, '*'})},
        {"empty array of values", valueArray({}), Form::Game, B({'z', 0, 0})},
        {"vector", vectorOf({intValue(1), intValue(2)}), Form::Vector, B({'v', 0, 2, 'i', 0, 0, 0, 1, 0, 0, 0, 2})},
        {"vector of int arrays", vectorOf({intArray({1}), intArray({})}), Form::Vector,
         B({'v', 0, 2, 'n', 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0})},
        {"empty vector", vectorOf({}), Form::Vector, B({'v', 0, 0})},
        {"vector of floats", vectorOf({Object(&onePointFive, TC::FLOAT, 0)}), Form::Vector,
         B({'v', 0, 1, 'f', 0x3F, 0xC0, 0, 0})},
        {"vector of doubles", vectorOf({ValueObject<double>(-2.0)}), Form::Vector,
         B({'v', 0, 1, 'd', 0xC0, 0, 0, 0, 0, 0, 0, 0})},
        // Each typed array carries its own element type after the vector's 'y'.
        {"vector of typed arrays", vectorOf({intGrid({{1}}), ValueObject<short*>(shortsOne, 1)}), Form::Vector,
         B({'v', 0, 2, 'y', 0, 1, 'y', 0, 1, 'i', 0, 0, 0, 1, 0, 1, 'k', 0, 7})},
        {"vector of arrays of values", vectorOf({valueArray({intValue(1), Object()}), valueArray({})}), Form::Vector,
         B({'v', 0, 2, 'z', 0, 2, 'i', 0, 0, 0, 1, '*', 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(c.value, c.form), c.bytes);
        // Reads the expected bytes and not the written ones, so a mistake made the same way in
        // writer and reader can't cancel out.
        EXPECT_EQ(readBack(c.bytes), c.value);
    }
}

// Input that is well formed but reads as something other than its bytes suggest. "Missing" means a
// null Object from a successful read, unlike MalformedInput, where the null comes with a failure.
TEST(GpOperationTest, ReaderCases) {
    struct Case {
        const char* name;
        Bytes bytes;
        Object expected;
    };
    // An outer count of 0 followed by 'y' gives no inner size to build a nested array from, so the
    // result is null. When a key repeats, the later value replaces the earlier one in place: keys
    // 7, 8, 7 with values 1, 3, 2 become 7 = 2, 8 = 3. Keys of different types are different keys
    // even when their numbers match.
    const Case cases[] = {
        {"bool body 2 is true", B({'o', 2}), ValueObject<bool>(true)},
        {"empty string array is missing", B({'a', 0, 0}), Object()},
        {"outer size 0 of a nested array is missing", B({'y', 0, 0, 'y'}), Object()},
        {"inner size 0 above the last level is missing", B({'y', 0, 2, 'y', 0, 0, 'y', 0, 0, 'y'}), Object()},
        {"NUL ends a received string", B({'s', 0, 3, 'a', 0, 'b'}), stringValue("a")},
        {"invalid UTF-8 becomes U+FFFD", B({'s', 0, 2, 0xFF, 'b'}),
         stringValue("\xEF\xBF\xBD"
                     "b")},
        {"repeated key keeps its first position and its last value",
         B({'h', 0, 3, 'b', 7, 'i', 0, 0, 0, 1, 'b', 8, 'i', 0, 0, 0, 3, 'b', 7, 'i', 0, 0, 0, 2}),
         tableValue(tableOf({{byteKey(7), intValue(2)}, {byteKey(8), intValue(3)}}))},
        {"byte and int keys stay apart", B({'h', 0, 2, 'b', 5, 'i', 0, 0, 0, 1, 'i', 0, 0, 0, 5, 'i', 0, 0, 0, 2}),
         tableValue(tableOf({{byteKey(5), intValue(1)}, {intKey(5), intValue(2)}}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readBack(c.bytes), c.expected);
    }

    // The grid reader of a match table falls back to its default on the missing value.
    Hashtable match;
    match.put(intKey(4), readBack(B({'y', 0, 0, 'y'})));
    EXPECT_EQ(ValueObject<int**>(match.getValue(intKey(4))).getDataAddress(), nullptr);
    // The byte 200 reads back as 200, not -56.
    EXPECT_EQ(ValueObject<RT::nByte>(readBack(B({'b', 200}))).getDataCopy(), 200);
}

TEST(GpOperationTest, RepeatedKeysInALargeTable) {
    // Past the linear-search size the index must find repeats just the same.
    Bytes bytes = B({'h', 0x03, 0xE8});
    // The header announces 0x03E8 = 1000 entries: keys 0 to 998 from this loop, then key 3 once
    // more. One repeat leaves 999.
    for (int i = 0; i < 999; ++i) bytes = bytes + B({'k', i >> 8, i & 0xFF, 'i', 0, 0, 0, 1});
    bytes = bytes + B({'k', 0, 3, 'i', 0, 0, 0, 9});
    const Object value = readBack(bytes);
    // The wrapper is a named variable because the table pointer taken from it is used until the
    // end of the checks.
    const ValueObject<Hashtable> wrapped(&value);
    const Hashtable* table = wrapped.getDataAddress();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->size(), 999u);
    // The repeat keeps the place of the first key 3, after keys 0, 1 and 2, and only the value
    // there becomes 9.
    EXPECT_EQ(table->getKeyAt(3), ValueObject<short>(short{3}));
    EXPECT_EQ((*table)[3], intValue(9));

    // Keys of every other type go through the index too, with value equality:
    // 0.0 and -0.0 are one key, NaN keys are never the same key, and equal
    // table keys are one key.
    Bytes mixed = B({'h', 0, 24});
    // Putting i in the second byte gives 20 distinct doubles: 0x40, 0 is 2.0 and 0x40, 1 is 2.125.
    // None of them equals the zeros that follow.
    for (int i = 0; i < 20; ++i) mixed = mixed + B({'d', 0x40, i, 0, 0, 0, 0, 0, 0, 'b', 1});
    mixed = mixed + B({'d', 0, 0, 0, 0, 0, 0, 0, 0, 'b', 2});                           // 0.0
    mixed = mixed + B({'d', 0x80, 0, 0, 0, 0, 0, 0, 0, 'b', 3});                        // -0.0: repeats 0.0
    mixed = mixed + B({'f', 0x7F, 0xC0, 0, 0, 'b', 4, 'f', 0x7F, 0xC0, 0, 0, 'b', 5});  // two NaN keys
    const Object mixedValue = readBack(mixed);
    const ValueObject<Hashtable> mixedTable(&mixedValue);
    const Hashtable* keys = mixedTable.getDataAddress();
    ASSERT_NE(keys, nullptr);
    // Of 24 entries only -0.0 merges with an earlier one, which leaves 23.
    EXPECT_EQ(keys->size(), 23u);
    // Looking up 0.0 finds the value 3 that came with -0.0.
    EXPECT_EQ(ValueObject<RT::nByte>(keys->getValue(ValueObject<double>(0.0))).getDataCopy(), 3);
    // A NaN key equals nothing, itself included, so its entry is fetched by position. The 20
    // doubles take positions 0 to 19, zero takes 20 and the two NaN keys take 21 and 22.
    EXPECT_EQ(ValueObject<RT::nByte>(&(*keys)[22]).getDataCopy(), 5);

    // Here each key is itself a table holding one short. The last entry builds the key with 7
    // again from separate bytes, so it can match only by content, and 21 entries become 20.
    Bytes tableKeys = B({'h', 0, 21});
    for (int i = 0; i < 20; ++i) tableKeys = tableKeys + B({'h', 0, 1, 'b', 1, 'k', 0, i, 'b', 1});
    tableKeys = tableKeys + B({'h', 0, 1, 'b', 1, 'k', 0, 7, 'b', 9});
    const Object tableKeyValue = readBack(tableKeys);
    const ValueObject<Hashtable> keyedByTable(&tableKeyValue);
    const Hashtable* byTable = keyedByTable.getDataAddress();
    ASSERT_NE(byTable, nullptr);
    EXPECT_EQ(byTable->size(), 20u);
    EXPECT_EQ((*byTable)[7], ValueObject<RT::nByte>(9));
}

// A parameter table has no leading 'h', and its keys are bare bytes without the 'b' that marks
// byte keys in an ordinary table.
TEST(GpOperationTest, ParameterTables) {
    Hashtable parameters;
    parameters.put(byteKey(1), intValue(5));
    parameters.put(byteKey(90), stringValue("a"));
    parameters.put(byteKey(3), ValueObject<bool>(false));
    GpOperation op;
    ASSERT_TRUE(op.serializeParameters(parameters, false));
    // Count 3, then each key byte with its typed value. Keys stay in insertion order 1, 90, 3 and
    // aren't sorted.
    const Bytes expected = B({0, 3, 1, 'i', 0, 0, 0, 5, 90, 's', 0, 1, 'a', 3, 'o', 0});
    EXPECT_EQ(op.getOutput(), expected);

    // Bytes after the table are left alone.
    const Bytes message = expected + B({0xAA, 0xBB});
    op.setInput(message.data(), message.size());
    Hashtable back;
    ASSERT_TRUE(op.deserializeParameters(back));
    EXPECT_EQ(back, parameters);
    // The reader stops once its count of entries is done: position 16 of 18 bytes.
    EXPECT_EQ(op.getReadPosition(), expected.size());

    // Key 7 comes twice and key 8 holds a null, which must stay as an entry. The table back still
    // has the three earlier entries, so the comparison also shows that a read replaces the old
    // contents.
    const Bytes repeated = B({0, 3, 7, 'i', 0, 0, 0, 1, 8, '*', 7, 'i', 0, 0, 0, 2});
    op.setInput(repeated.data(), repeated.size());
    ASSERT_TRUE(op.deserializeParameters(back));
    EXPECT_EQ(back, tableOf({{byteKey(7), intValue(2)}, {byteKey(8), Object()}}));

    // Only byte keys fit the one-byte key field.
    GpOperation bad;
    // A byte written beforehand tells a rollback to the start of the call from a wipe of the whole
    // output.
    bad.writeByte(0x42);
    Hashtable wrongKey;
    wrongKey.put(intKey(1), intValue(1));
    EXPECT_FALSE(bad.serializeParameters(wrongKey, false));
    EXPECT_EQ(bad.getOutput(), B({0x42}));
}

// Each case must fail cleanly: the call returns false, the value ends as null and an error text is
// set.
TEST(GpOperationTest, MalformedInput) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Counts are signed, so 0xFFFF is -1. The two cases above 32767 supply all their bytes, so
    // that the size limit is what refuses them and not a shortage. The nested 0x7FFF arrays claim
    // 32767 * 32767 ints, or 4294705156 bytes, with four present, so a count has to be held
    // against the bytes left. Nulls have no body to count that way and are refused as elements of
    // typed arrays and vectors. An array inside 64 tables is level 65, even when it's empty.
    const Case cases[] = {
        {"empty input", {}},
        {"negative string length", B({'s', 0xFF, 0xFF})},
        {"negative table count", B({'h', 0x80, 0})},
        {"negative typed array count", B({'y', 0xFF, 0xFE, 'i'})},
        {"negative byte array count", B({'x', 0xFF, 0xFF, 0xFF, 0xFF})},
        {"unknown type byte", B({'Q'})},
        {"custom value", B({'c', 1, 0, 1, 0})},
        {"custom elements", B({'y', 0, 1, 'c', 1, 0, 1, 0})},
        {"typed array of values", B({'y', 0, 1, 'z', 0, 0})},
        {"typed array of vectors", B({'y', 0, 1, 'v', 0, 0})},
        {"typed array of nulls", B({'y', 0, 3, '*'})},
        {"nested arrays of different counts",
         B({'y', 0, 2, 'y', 0, 1, 'i', 0, 0, 0, 1, 0, 2, 'i', 0, 0, 0, 1, 0, 0, 0, 2})},
        {"nested arrays of different types", B({'y', 0, 2, 'y', 0, 1, 'i', 0, 0, 0, 1, 0, 1, 'k', 0, 1})},
        {"nested arrays of different depths",
         B({'y', 0, 2, 'y', 0, 1, 'i', 0, 0, 0, 1, 0, 1, 'y', 0, 1, 'i', 0, 0, 0, 1})},
        {"byte array above 32767", B({'x', 0, 0, 0x80, 0}) + Bytes(32768, 0)},
        {"int array above 32767", B({'n', 0, 0, 0x80, 0}) + Bytes(4 * 32768, 0)},
        {"byte array above the bytes left", B({'x', 0, 0, 0, 5, 1, 2})},
        {"typed array above the bytes left", B({'y', 0x7F, 0xFF, 'i', 0, 0, 0, 1})},
        {"nested array above the bytes left", B({'y', 0x7F, 0xFF, 'y', 0x7F, 0xFF, 'i', 0, 0, 0, 1})},
        {"nested headers above the bytes left", B({'y', 0x7F, 0xFF, 'y', 0x7F, 0xFF, 'y', 0, 0, 'i'})},
        {"table above the bytes left", B({'h', 0x7F, 0xFF, 'b', 1, 'i', 0, 0, 0, 1})},
        {"array of values above the bytes left", B({'z', 0x7F, 0xFF, '*'})},
        {"vector of nulls", B({'v', 0x7F, 0xFF, '*'})},
        {"vector of custom values", B({'v', 0, 1, 'c', 1, 0, 1, 0})},
        {"vector above the bytes left", B({'v', 0x7F, 0xFF, 'i', 0, 0, 0, 1})},
        {"vector of typed arrays above the bytes left", B({'v', 0x7F, 0xFF, 'y', 0, 0, 'i'})},
        {"string cut short", B({'s', 0, 5, 'a', 'b'})},
        {"nesting of 65 tables", nestedTableBytes(65)},
        {"64 tables around an array", repeat(B({'h', 0, 1, 'b', 1}), 64) + B({'y', 0, 0, 'i'})},
        {"64 tables around a compact array", repeat(B({'h', 0, 1, 'b', 1}), 64) + B({'x', 0, 0, 0, 0})},
        {"65-level nested array", repeat(B({'y', 0, 1}), 65) + B({'i', 0, 0, 0, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a real value, so the null expected below can come only from the failed read.
        Object out = intValue(1);
        std::string error;
        EXPECT_FALSE(read(c.bytes, out, &error));
        EXPECT_EQ(out, Object());
        EXPECT_FALSE(error.empty());
    }
    // The limits themselves are fine.
    EXPECT_EQ(readBack(nestedTableBytes(64)), nestedTables(64));
    // Each of the 64 'y' headers has count 1, so a single int ends an array of 64 dimensions.
    EXPECT_EQ(readBack(repeat(B({'y', 0, 1}), 64) + B({'i', 0, 0, 0, 1})).getDimensions(), 64u);
    EXPECT_EQ(readBack(B({'x', 0, 0, 0x7F, 0xFF}) + Bytes(32767, 1)).getSize()[0], 32767);

    // A malformed state sticks until new input is set.
    GpOperation op;
    // A whole int follows the unknown type byte. After the first failure there are still enough
    // bytes for deserializeType, so only the remembered error can make it fail.
    const Bytes bad = B({'Q', 'i', 0, 0, 0, 1});
    op.setInput(bad.data(), bad.size());
    Object value;
    EXPECT_FALSE(op.deserialize(value));
    EXPECT_FALSE(op.deserializeType('i', value));
    // Starts at the 'i', one byte in. Setting the input clears the error, and the same int now
    // reads.
    op.setInput(bad.data() + 1, bad.size() - 1);
    EXPECT_TRUE(op.deserialize(value));
}

// Every type and shape, written and read back under both message forms.
TEST(GpOperationTest, RoundTrips) {
    const std::int64_t longs[] = {INT64_MIN, 0, INT64_MAX};
    const double doubles[] = {-1.5, 0.0, 1e300};
    const float floats[] = {0.25f, -3.0f};
    const bool bools[] = {true, false, true};
    const short shorts[] = {-32768, 32767};
    const Hashtable rowTable = tableOf({{intKey(1), stringValue("\xF0\x9F\x98\x80")}});
    const Hashtable tables[] = {rowTable, Hashtable()};
    // Sizes for fromElements, outermost first: 2 * 1 * 3 needs the six ints of cube, as twoByTwo
    // needs the four strings.
    const short three[] = {2, 1, 3};
    const std::vector<int> cube = {1, 2, 3, 4, 5, 6};
    const JString strings[] = {JString("a"), JString(""), JString("z"), JString("\xC3\xA9")};
    const short twoByTwo[] = {2, 2};

    const Object values[] = {
        ValueObject<RT::nByte>(255),
        ValueObject<short>(short{-300}),
        intValue(INT32_MIN),
        ValueObject<long long>(INT64_MAX),
        ValueObject<float>(-0.5f),
        ValueObject<double>(3.25),
        ValueObject<bool>(false),
        stringValue("mixed \xC3\xA9 and \xF0\x9F\x98\x80"),
        Object(),
        tableValue(tableOf({{byteKey(1), intValue(1)},
                            {intKey(2), stringValue("x")},
                            {stringValue("k"), Object()},
                            {ValueObject<bool>(true), intValue(3)},  // any typed key travels
                            {ValueObject<double>(0.5), intValue(4)}})),
        byteArray({0, 127, 255}),
        ValueObject<short*>(shorts, 2),
        intArray({-1, 0, 1}),
        ValueObject<std::int64_t*>(longs, 3),
        ValueObject<float*>(floats, 2),
        ValueObject<double*>(doubles, 3),
        ValueObject<bool*>(bools, 3),
        stringArray({"one", "two"}),
        ValueObject<Hashtable*>(tables, 2),
        valueArray({intValue(1), stringValue("s"), Object(), intGrid({{1}})}),
        intGrid({{1, 2, 3}, {4, 5, 6}}),
        Object::fromElements(TC::INTEGER, 3, three, cube.data()),
        Object::fromElements(TC::STRING, 2, twoByTwo, strings),
        nestedTables(10),
    };
    // The Vector form is left out here and has its own list below.
    for (const Form form : {Form::Game, Form::Internal}) {
        for (const Object& value : values) {
            SCOPED_TRACE(utf8(value.toString(true)) + (form == Form::Game ? " (game)" : " (internal)"));
            Bytes bytes;
            if (!write(value, bytes, form)) {
                // The compact form has no typed arrays beyond bytes, ints and strings.
                EXPECT_EQ(form, Form::Internal);
                // Only arrays may be refused. A refused scalar has zero dimensions and fails here,
                // so the skip can't hide it.
                EXPECT_GT(value.getDimensions(), 0u);
                continue;
            }
            EXPECT_EQ(readBack(bytes), value);
        }
    }
    // Vectors travel only inside the old form.
    const Object vectors[] = {
        vectorOf({stringValue("a"), stringValue("b")}),
        vectorOf({tableValue(tableOf({{byteKey(1), vectorOf({ValueObject<short>(short{1})})}}))}),
        vectorOf({byteArray({1, 2}), byteArray({})}),
        vectorOf({stringArray({"a"})}),
        vectorOf({ValueObject<long long>(1), ValueObject<long long>(2)}),
        vectorOf({ValueObject<bool>(true)}),
        vectorOf({ValueObject<double*>(doubles, 3), ValueObject<bool*>(bools, 3), ValueObject<Hashtable*>(tables, 2)}),
        vectorOf({Object::fromElements(TC::STRING, 2, twoByTwo, strings)}),
        // Inside a vector every value travels, nulls and floats of its tables too.
        vectorOf({tableValue(tableOf({{byteKey(1), Object()}, {ValueObject<float>(0.5f), intGrid({{1, 2}})}}))}),
        vectorOf({valueArray({vectorOf({intValue(1)}), ValueObject<double>(1.0), byteArray({3})})}),
    };
    // Some of these hold a vector inside a table or an array of values, so the form has to carry
    // down to nested values for them to be written.
    for (const Object& value : vectors) {
        SCOPED_TRACE(utf8(value.toString(true)));
        EXPECT_EQ(readBack(written(value, Form::Vector)), value);
    }
}

TEST(GpOperationTest, WriterRefusals) {
    std::string longest(32767, 'a');
    // The limit counts UTF-8 bytes, not characters: 16384 characters of two bytes each pass it by
    // one.
    std::string tooLong;
    for (int i = 0; i < 16384; ++i) tooLong += "\xC3\xA9";  // 32768 bytes
    JVector<Object> crowded;
    // One element more than a two-byte signed count can hold.
    for (int i = 0; i < 32768; ++i) crowded.addElement(intValue(i));
    const RT::nByte raw = 1;
    const int rawInt = 1;
    const std::vector<Object> cells = {intValue(1), intValue(2)};
    const short oneByTwo[] = {1, 2};
    const short shorts[] = {1};

    // The longest string allowed must be accepted. The check inside written() does the work, and
    // the comparison uses its result.
    EXPECT_TRUE(Bytes() != written(stringValue(longest.c_str())));

    struct Case {
        const char* name;
        Object value;
        Form form;
    };
    // A vector names its element type once, so mixed types and nulls have no encoding. An int
    // array and an int grid clash as well, since one goes out as 'n' and the other as 'y'. The
    // compact form has no layout for shorts or grids. The depth limit counts arrays along with
    // tables, so 64 tables around an array make 65 levels.
    const Case cases[] = {
        {"string above 32767 bytes", stringValue(tooLong.c_str()), Form::Game},
        {"vector in the new form", vectorOf({intValue(1)}), Form::Game},
        {"vector above 32767 elements", Object(&crowded, TC::VECTOR, 0), Form::Vector},
        {"vector of mixed types", vectorOf({intValue(1), ValueObject<short>(short{1})}), Form::Vector},
        {"vector holding a null", vectorOf({Object()}), Form::Vector},
        {"vector of an int array and an int grid", vectorOf({intArray({1}), intGrid({{1}})}), Form::Vector},
        {"two-dimensional array of values", Object::fromElements(TC::OBJECT, 2, oneByTwo, cells.data()), Form::Game},
        {"custom value", Object(&raw, TC::CUSTOM, 3), Form::Game},
        {"unknown type", Object(&rawInt, 'Q', 0), Form::Game},
        {"a value holding a value", ValueObject<Object>(intValue(1)), Form::Game},
        {"short array in the compact form", ValueObject<short*>(shorts, 1), Form::Internal},
        {"grid in the compact form", intGrid({{1}}), Form::Internal},
        {"nesting of 65 tables", nestedTables(65), Form::Game},
        {"64 tables around an array",
         [] {
             // Level 65 once the loop has wrapped it 64 times.
             Object value = intArray({1});
             for (int i = 0; i < 64; ++i) value = tableValue(tableOf({{byteKey(1), value}}));
             return value;
         }(),
         Form::Game},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GpOperation op;
        // Stands for output already there before the call. A nested value may fail after its outer
        // headers are written, and those must go while this byte stays.
        op.writeByte(0x42);
        EXPECT_FALSE(op.serialize(c.value, true, c.form != Form::Vector, c.form == Form::Internal));
        EXPECT_EQ(op.getOutput(), B({0x42}));  // nothing of the failed value stays
    }
    // The limit is inclusive: 64 levels are written, 65 are refused above.
    EXPECT_FALSE(written(nestedTables(64)).empty());

    // The empty value a failed read leaves is written as the null it equals.
    const ValueObject<int> empty(static_cast<const Object*>(nullptr));
    EXPECT_EQ(written(empty), B({'*'}));
}

// Every proper prefix of a valid message is malformed, and the reader stays inside it.
TEST(GpOperationTest, TruncationSweep) {
    // Holds a string, a grid and a nested table in an array of values, so that cuts fall inside
    // many kinds of header and body.
    Hashtable round;
    round.put(intKey(1), stringValue("Thornvale \xC3\xA9"));
    round.put(intKey(4), intGrid({{1, 2}, {3, 4}, {5, 6}}));
    round.put(intKey(13), valueArray({intValue(7), tableValue(tableOf({{intKey(31), ValueObject<double>(0.5)}}))}));
    std::vector<Hashtable> messages(3);
    messages[0].put(byteKey(1), intValue(1));
    messages[1].put(byteKey(103), tableValue(round));
    messages[1].put(byteKey(90), ValueObject<long long>(1234567890123LL));
    messages[2].put(byteKey(2), stringArray({"a", "bc"}));
    messages[2].put(byteKey(3), byteArray({1, 2, 3}));
    messages[2].put(byteKey(4), ValueObject<bool>(true));
    // A null is the single byte '*'. As the last entry it makes the longest prefix lack just that
    // byte, and the reader must still report it and not take the end of input for a null.
    messages[2].put(byteKey(5), Object());

    for (std::size_t m = 0; m < messages.size(); ++m) {
        for (const bool compact : {false, true}) {
            if (compact && m == 1) continue;  // the compact form has no grids
            GpOperation writer;
            ASSERT_TRUE(writer.serializeParameters(messages[m], compact));
            const Bytes full = writer.getOutput();
            // Runs from 0 to size - 1. The full message is left out because it must succeed, which
            // is checked after the loop.
            for (std::size_t cut = 0; cut < full.size(); ++cut) {
                SCOPED_TRACE("message " + std::to_string(m) + " cut at " + std::to_string(cut));
                // A copy of exactly the prefix, so AddressSanitizer sees any read past it.
                const Bytes prefix(full.begin(), full.begin() + static_cast<long>(cut));
                // A cut of 0 still gets a one-byte block, but the reader is told that its length
                // is 0.
                auto* heap = new RT::nByte[cut ? cut : 1];
                std::copy(prefix.begin(), prefix.end(), heap);
                GpOperation reader;
                reader.setInput(heap, cut);
                // Starts full, so the size of 0 below shows that a failed read empties the table
                // and leaves no partial entries.
                Hashtable out = messages[m];
                // The checks up to delete[] are EXPECT and not ASSERT, because an ASSERT would
                // return early and leak the buffer.
                EXPECT_FALSE(reader.deserializeParameters(out));
                EXPECT_EQ(out.size(), 0u);
                EXPECT_LE(reader.getReadPosition(), cut);
                delete[] heap;
            }
            GpOperation reader;
            reader.setInput(full.data(), full.size());
            Hashtable out;
            EXPECT_TRUE(reader.deserializeParameters(out));
            EXPECT_EQ(out, messages[m]);
        }
    }
}

// These writers put down bare values without type bytes, so the reader has to ask for the same
// types in the same order.
TEST(GpOperationTest, FixedWidthReadersAndWriters) {
    GpOperation op;
    op.writeShort(-2);
    op.writeInt(0x01020304);
    op.writeLong(-1);
    op.writeFloat(1.5f);
    op.writeDouble(0.5);
    op.writeBoolean(true);
    const Bytes bytes = op.getOutput();
    EXPECT_EQ(bytes.size(), 2u + 4 + 8 + 4 + 8 + 1);
    // Bytes 2 to 5 hold the int, right after the two-byte short, with its highest byte first.
    EXPECT_EQ(Bytes(bytes.begin() + 2, bytes.begin() + 6), B({1, 2, 3, 4}));

    op.setInput(bytes.data(), bytes.size());
    short s;
    int i;
    std::int64_t l;
    float f;
    double d;
    bool b;
    // ASSERT is needed because the variables start uninitialised, and a failed read stops the
    // chain before the later ones are set.
    ASSERT_TRUE(op.readShort(s) && op.readInt(i) && op.readLong(l) && op.readFloat(f) && op.readDouble(d) &&
                op.readBoolean(b));
    EXPECT_EQ(s, -2);
    EXPECT_EQ(i, 0x01020304);
    EXPECT_EQ(l, -1);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, 0.5);
    EXPECT_TRUE(b);
    EXPECT_EQ(op.getBytesLeft(), 0u);
    RT::nByte extra;
    // All 27 bytes are used up, so one more read fails and marks the input malformed.
    EXPECT_FALSE(op.readByte(extra));
    EXPECT_TRUE(op.isMalformed());

    GpOperation typed;
    // The second argument decides whether the type byte goes first: five bytes with it, four
    // without.
    typed.serializeInt(1, true);
    typed.serializeInt(1, false);
    EXPECT_EQ(typed.getOutput(), B({'i', 0, 0, 0, 1, 0, 0, 0, 1}));
}

}  // namespace
