/*
 * Exercises the value layer from single values up to nested tables: typed construction and
 * reading, copying and moving, equality, growth, bad input and text output. Values are built with
 * the rttest helpers, stored in a Hashtable or JVector, read back through ValueObject or
 * readValue, and compared with the library's own equality. Tests that count reports create a
 * DebugCapture first, because reports go to one listener registered for the whole value layer.
 * Each test builds its own values, so the tests do not depend on their order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ValueTestSupport.h"

namespace {

using namespace rttest;
using RT::Hashtable;
using RT::JString;
using RT::JVector;
using RT::Object;
using RT::ValueObject;
namespace TC = RT::TypeCode;

TEST(ObjectTest, NativeTypesGetTheirTypeCodes) {
    // The code follows the C++ type, not the number: the same 7 gives 'b', 'i', 'k' or 'l'
    // depending on how it is stored.
    EXPECT_EQ(RT::KeyObject<RT::nByte>(7).getType(), 'b');
    EXPECT_EQ(RT::KeyObject<int>(7).getType(), 'i');
    EXPECT_EQ(ValueObject<short>(short{7}).getType(), 'k');
    EXPECT_EQ(ValueObject<long long>(7LL).getType(), 'l');
    EXPECT_EQ(ValueObject<bool>(true).getType(), 'o');
    EXPECT_EQ(ValueObject<float>(1.5f).getType(), 'f');
    EXPECT_EQ(ValueObject<double>(1.5).getType(), 'd');
    EXPECT_EQ(ValueObject<JString>(JString("x")).getType(), 's');
    EXPECT_EQ(ValueObject<Hashtable>(Hashtable()).getType(), 'h');

    // A scalar reports zero dimensions yet still has a size array holding 1. The null value below
    // has no size array at all, so getSize needs a null check before it is indexed.
    const ValueObject<int> scalar(42);
    EXPECT_EQ(scalar.getDimensions(), 0u);
    ASSERT_NE(scalar.getSize(), nullptr);
    EXPECT_EQ(scalar.getSize()[0], 1);
    EXPECT_EQ(*static_cast<const int*>(scalar.getData()), 42);

    const Object null;
    EXPECT_EQ(null.getType(), '*');
    EXPECT_EQ(null.getData(), nullptr);
    EXPECT_EQ(null.getSize(), nullptr);
}

// Every reply parser relies on these defaults for incomplete answers.
TEST(ObjectTest, ReadersTakeOnlyScalarsOfTheExpectedType) {
    Hashtable table;
    table.put(byteKey(1), ValueObject<short>(short{9}));  // an int stored as a short
    table.put(byteKey(2), intArray({9}));                 // a one-element int array
    table.put(byteKey(3), Object());                      // null
    table.put(byteKey(4), intValue(9));
    table.put(byteKey(5), stringValue("text"));
    table.put(byteKey(6), ValueObject<bool>(true));

    struct Case {
        int key;
        int asInt;
        const char* asString;
        bool asBool;
    };
    // Each row gives the key, then what the int, string and bool readers must return. Key 4 reads
    // as 9 for int only and key 6 as true for bool only: nothing is converted between types.
    const Case cases[] = {
        {103, 0, "", false},  // missing
        {1, 0, "", false},   {2, 0, "", false},     {3, 0, "", false},
        {4, 9, "", false},   {5, 0, "text", false}, {6, 0, "", true},
    };
    for (const Case& c : cases) {
        // All rows share the checks below, so the key is added to a failure message to tell which
        // row failed.
        SCOPED_TRACE(c.key);
        // For key 103 this is a null pointer, which the readers accept and treat like a mismatch.
        const Object* stored = table.getValue(byteKey(c.key));
        EXPECT_EQ(ValueObject<int>(stored).getDataCopy(), c.asInt);
        EXPECT_EQ(utf8(ValueObject<JString>(stored).getDataCopy()), c.asString);
        EXPECT_EQ(ValueObject<bool>(stored).getDataCopy(), c.asBool);
        EXPECT_EQ(ValueObject<float>(stored).getDataCopy(), 0.0f);
        EXPECT_EQ(ValueObject<Hashtable>(stored).getDataCopy().size(), 0u);
        // The default of -1 tells "not read" apart from a plain 0: key 1 gives -1, key 4 gives 9.
        // The test on asInt works because no row stores a real int 0.
        EXPECT_EQ(RT::readValue<int>(table, byteKey(c.key), -1), c.asInt == 0 ? -1 : c.asInt);
    }

    // A mismatch leaves the empty value: type 0, no payload, no sizes.
    const ValueObject<int> mismatch(table.getValue(byteKey(5)));
    EXPECT_EQ(mismatch.getType(), TC::EMPTY);
    EXPECT_EQ(mismatch.getData(), nullptr);
    EXPECT_EQ(mismatch.getSize(), nullptr);
    EXPECT_EQ(mismatch.getDimensions(), 0u);
    // A matching type is copied whatever its dimension count; only the payload read checks it.
    const ValueObject<int> array(table.getValue(byteKey(2)));
    EXPECT_EQ(array.getType(), 'i');
    EXPECT_EQ(array.getDimensions(), 1u);
    EXPECT_EQ(array.getDataAddress(), nullptr);
}

TEST(ObjectTest, ArrayReadersCheckTheDimensionCount) {
    Hashtable match;
    // Two rows of three columns, so the sizes are {2, 3} and a mix-up of rows and columns would
    // show.
    match.put(intKey(4), intGrid({{1, 2, 3}, {4, 5, 6}}));
    match.put(intKey(5), intArray({7, 8}));

    const ValueObject<int**> grid(match.getValue(intKey(4)));
    ASSERT_NE(grid.getDataAddress(), nullptr);
    EXPECT_EQ(grid.getSize()[0], 2);
    EXPECT_EQ(grid.getSize()[1], 3);
    EXPECT_EQ(grid.getDataAddress()[1][2], 6);
    EXPECT_EQ(grid.getDataAddress()[0][1], 2);

    // Asking for the wrong number of dimensions gives a null address in both directions, so a flat
    // array is never walked as row pointers, nor row pointers read as ints.
    EXPECT_EQ(ValueObject<int**>(match.getValue(intKey(5))).getDataAddress(), nullptr);
    EXPECT_EQ(ValueObject<int*>(match.getValue(intKey(4))).getDataAddress(), nullptr);
    const ValueObject<int*> list(match.getValue(intKey(5)));
    ASSERT_EQ(list.getCount(), 2);
    EXPECT_EQ(list.getDataAddress()[1], 8);
}

TEST(ObjectTest, CopyOfAGridSurvivesItsSource) {
    // The source lives on the heap so that it can be destroyed before the copy is read. A copy
    // that shared the rows would be left with dangling pointers.
    auto* source = new Object(intGrid({{1, 2}, {3, 4}, {5, 6}}));
    const Object copy(*source);
    delete source;
    ASSERT_EQ(copy.getDimensions(), 2u);
    EXPECT_EQ(copy.getSize()[0], 3);
    EXPECT_EQ(copy.getSize()[1], 2);
    // The payload of a two-dimensional value is reached through row pointers, so rows[2][1] is the
    // second element of the third row, 6.
    const auto* rows = static_cast<int* const*>(copy.getData());
    EXPECT_EQ(rows[0][0], 1);
    EXPECT_EQ(rows[2][1], 6);

    // Built from a row-pointer layout, the same value.
    const int r0[] = {1, 2}, r1[] = {3, 4}, r2[] = {5, 6};
    // The rows are three separate arrays, so they need not be adjacent in memory. Equality with
    // the copy shows that contents are compared, not addresses.
    const int* rowPointers[] = {r0, r1, r2};
    const short sizes[] = {3, 2};
    EXPECT_EQ(ValueObject<int**>(rowPointers, sizes), copy);
}

TEST(ObjectTest, CopiesAreDeep) {
    Hashtable inner;
    inner.put(intKey(1), stringValue("a"));
    Hashtable outer;
    outer.put(byteKey(1), tableValue(inner));

    Hashtable copy = outer;
    // Changes the nested table in place, through the payload of the copied entry. The copy's inner
    // table then has two entries while the one in outer must still have one.
    copy.getValue(byteKey(1))->elements<Hashtable>()->put(intKey(2), intValue(2));
    EXPECT_EQ(ValueObject<Hashtable>(outer.getValue(byteKey(1))).getDataCopy().size(), 1u);
    EXPECT_NE(copy, outer);

    // An assignment that released its payload before copying would have nothing left to copy here.
    Object self = intGrid({{1}});
    self = self;
    EXPECT_EQ(self, intGrid({{1}}));
}

TEST(ObjectTest, PutMovesARepeatedKeyToTheEnd) {
    Hashtable table;
    table.put(byteKey(1), intValue(10));
    table.put(byteKey(2), intValue(20));
    table.put(byteKey(1), intValue(30));
    ASSERT_EQ(table.size(), 2u);
    // The second put of key 1 drops the entry 1=10 and appends 1=30, leaving the order 2, 1. The
    // index in table[0] is a position, not a key.
    EXPECT_EQ(table.getKeyAt(0), byteKey(2));
    EXPECT_EQ(table[0], intValue(20));
    EXPECT_EQ(table.getKeyAt(1), byteKey(1));
    EXPECT_EQ(table[1], intValue(30));

    // Putting an entry of the table into itself is safe.
    table.put(table.getKeyAt(0), table[0]);
    // Key 2 stood at position 0 and moved behind key 1. Both arguments referred to the entry that
    // put replaces, so its contents must survive that replacement.
    EXPECT_EQ(table.getKeyAt(1), byteKey(2));
    EXPECT_EQ(table[1], intValue(20));
}

TEST(ObjectTest, ByteAndIntKeysAreDifferentKeys) {
    Hashtable table;
    // The type is part of a key's identity: 5 as a byte and 5 as an int are two entries, and 5 as
    // a short finds neither.
    table.put(byteKey(5), intValue(1));
    table.put(intKey(5), intValue(2));
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(RT::readValue<int>(table, byteKey(5)), 1);
    EXPECT_EQ(RT::readValue<int>(table, intKey(5)), 2);
    EXPECT_FALSE(table.contains(ValueObject<short>(short{5})));
}

TEST(ObjectTest, TableOperations) {
    Hashtable table;
    // A missing key gives a null pointer, not a pointer to a null value, so callers must check
    // before using it.
    EXPECT_EQ(table.getValue(byteKey(1)), nullptr);
    table.put(byteKey(1), intValue(1));
    table.put(byteKey(2), intValue(2));
    const Hashtable before = table;
    table.remove(byteKey(9));
    EXPECT_EQ(table, before);

    table.remove(byteKey(1));
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table.getKeyAt(0), byteKey(2));

    Hashtable more;
    more.put(byteKey(2), intValue(20));
    more.put(byteKey(3), intValue(30));
    // Merging puts the entries one table into the other: key 2 goes from 2 to 20 and key 3 is
    // added, so two entries remain, in the order 2, 3.
    table.put(more);
    const JVector<Object> keys = table.keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], byteKey(2));
    EXPECT_EQ(keys[1], byteKey(3));
    EXPECT_EQ(RT::readValue<int>(table, byteKey(2)), 20);

    table.removeAllElements();
    EXPECT_EQ(table.size(), 0u);
}

TEST(ObjectTest, PutTakesOverWhatItIsGivenAndCopiesWhatTheTableItselfHolds) {
    Hashtable inner;
    inner.put(intKey(1), stringValue("first"));
    // Taken before the move below, since inner can no longer serve as the expected value
    // afterwards.
    const Hashtable innerCopy = inner;
    Hashtable table;
    table.put(byteKey(1), ValueObject<Hashtable>(std::move(inner)));
    table.put(byteKey(2), stringValue("two"));
    EXPECT_EQ(RT::readValue<Hashtable>(table, byteKey(1)), innerCopy);

    // A value taken from the table itself survives the removal of its old entry.
    table.put(byteKey(1), std::move(table[1]));
    // The argument was the value of key 2, at position 1. Removing the old entry of key 1 shifts
    // key 2 to position 0, and the new entry for key 1 lands at position 1.
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.getKeyAt(1), byteKey(1));
    EXPECT_EQ(utf8(RT::readValue<JString>(table, byteKey(1))), "two");

    // Moved-from values are null and can be used again.
    Object moved = stringValue("moved");
    Object target(std::move(moved));
    EXPECT_EQ(moved.getType(), TC::NIL);
    EXPECT_EQ(moved.getData(), nullptr);
    moved = intValue(5);
    EXPECT_EQ(RT::ValueObject<int>(moved).getDataCopy(), 5);
    EXPECT_EQ(utf8(ValueObject<JString>(target).getDataCopy()), "moved");
}

TEST(ObjectTest, TableEqualityDependsOnOrder) {
    Hashtable a, b, c;
    a.put(byteKey(1), intValue(1));
    a.put(byteKey(2), intValue(2));
    b.put(byteKey(2), intValue(2));
    b.put(byteKey(1), intValue(1));
    c.put(byteKey(1), intValue(1));
    c.put(byteKey(2), intValue(2));
    // Both tables hold the same pairs, but b received them in reverse. Code that compares tables
    // must therefore build them in the same order.
    EXPECT_NE(a, b);
    EXPECT_EQ(a, c);
}

TEST(ObjectTest, EqualityRules) {
    // A reader given a null pointer has type EMPTY, while a default Object has type NIL. The two
    // still compare equal.
    const ValueObject<int> empty(static_cast<const Object*>(nullptr));
    EXPECT_EQ(empty.getType(), TC::EMPTY);
    EXPECT_EQ(Object(), empty);
    // Null differs from a stored zero, checked with null on either side of the comparison.
    EXPECT_NE(Object(), intValue(0));
    EXPECT_NE(intValue(0), Object());

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Doubles compare by value, not by bytes: a NaN differs from itself, and 0.0 equals -0.0
    // although their sign bits differ.
    EXPECT_NE(ValueObject<double>(nan), ValueObject<double>(nan));
    EXPECT_EQ(ValueObject<double>(0.0), ValueObject<double>(-0.0));

    EXPECT_NE(intArray({1}), intValue(1));  // dimension count differs
    EXPECT_NE(intArray({1, 2}), intArray({1, 3}));
    EXPECT_EQ(intGrid({{1, 2}}), intGrid({{1, 2}}));
    EXPECT_NE(intGrid({{1, 2}}), intGrid({{1}, {2}}));  // same elements, other sizes
    EXPECT_EQ(intArray({}), intArray({}));
}

TEST(ObjectTest, VectorCapacityGrowsByItsIncrement) {
    JVector<Object> vector;
    // Storage starts at 40 and grows by 10 once it is full: element 41 raises it to 50 and element
    // 51 to 60.
    EXPECT_EQ(vector.capacity(), 40u);
    for (int i = 0; i < 40; ++i) vector.addElement(intValue(i));
    EXPECT_EQ(vector.capacity(), 40u);
    vector.addElement(intValue(40));
    EXPECT_EQ(vector.capacity(), 50u);
    for (int i = 41; i < 51; ++i) vector.addElement(intValue(i));
    EXPECT_EQ(vector.capacity(), 60u);
    EXPECT_EQ(vector[50], intValue(50));

    const JVector<Object> copy = vector;
    // A copy takes over the capacity as well as the 51 elements.
    EXPECT_EQ(copy.capacity(), 60u);
    EXPECT_EQ(copy, vector);

    // Clearing drops the elements but keeps the storage, so refilling needs no new growth.
    vector.removeAllElements();
    EXPECT_EQ(vector.size(), 0u);
    EXPECT_EQ(vector.capacity(), 60u);
}

TEST(ObjectTest, OutOfRangeAccessReportsAndTouchesNothing) {
    DebugCapture debug;
    JVector<Object> vector;
    vector.addElement(intValue(1));
    EXPECT_EQ(vector[1], Object());
    vector[5] = intValue(9);  // lands in the shared fallback, not past the elements
    // The 9 written through the bad index does not show up here: the fallback reads as null again
    // on the next bad access.
    EXPECT_EQ(vector[6], Object());
    vector.removeElementAt(3);
    EXPECT_EQ(vector.size(), 1u);

    Hashtable table;
    EXPECT_EQ(table[0], Object());
    // One report for each bad access: the indexes 1, 5 and 6, the removal at 3, and index 0 of the
    // empty table.
    EXPECT_EQ(debug.lines.size(), 5u);
    for (const auto& line : debug.lines) EXPECT_EQ(line, "JVectorBase: Index Out Of Bounds");
}

TEST(ObjectTest, DataThatCannotDescribeAValueGivesNull) {
    DebugCapture debug;
    const int values[] = {1, 2};
    const short negative[] = {2, -1};
    // The second size is -1, so no element count can be formed. The next two cases give no data
    // for a scalar and for three elements.
    EXPECT_EQ(Object(values, 'i', 0, 2u, negative).getType(), '*');
    EXPECT_EQ(Object(nullptr, 'i', 0).getType(), '*');
    EXPECT_EQ(Object(nullptr, 'i', 0, short{3}).getType(), '*');
    EXPECT_EQ(Object(values, 'v', 0, short{1}).getType(), '*');  // vectors are never arrays
    // Each of the four refusals above sends one line.
    EXPECT_EQ(debug.lines.size(), 4u);

    // No data is needed for an empty array.
    const Object empty(nullptr, 'i', 0, short{0});
    EXPECT_EQ(empty.getType(), 'i');
    EXPECT_TRUE(empty.hasPayload());
    EXPECT_EQ(empty.getSize()[0], 0);

    // A custom type is never registered: type and id kept, no payload.
    const RT::nByte raw = 1;
    const Object custom(&raw, 'c', 7);
    EXPECT_EQ(custom.getType(), 'c');
    EXPECT_EQ(custom.getCustomType(), 7);
    EXPECT_FALSE(custom.hasPayload());
    EXPECT_EQ(intValue(1).getCustomType(), 0);
}

TEST(ObjectTest, SetReplacesThePayload) {
    Object value = intValue(1);
    // The source pointer points into the payload being replaced, so the old payload must stay
    // alive until it has been read.
    value.set(value.getData(), 'i', 0);  // from its own payload
    EXPECT_EQ(value, intValue(1));
    const short three[] = {1, 2, 3};
    value.set(three, 'k', 0, short{3});
    EXPECT_EQ(value.getType(), 'k');
    EXPECT_EQ(value.getSize()[0], 3);
    const short other[] = {4, 5, 6};
    // setData takes only a pointer and keeps the type and sizes already set, so the source must
    // hold three shorts.
    value.setData(other);
    EXPECT_EQ(value.elements<short>()[2], 6);
}

TEST(ObjectTest, DebugText) {
    DebugCapture debug;
    Hashtable table;
    table.put(byteKey(1), intValue(5));
    table.put(byteKey(2), stringValue("ab"));
    EXPECT_EQ(utf8(table.toString()), "{1=5, 2=ab}");
    // With true, each key and value is preceded by its type in parentheses.
    EXPECT_EQ(utf8(table.toString(true)), "{(uchar)1=(int)5, (uchar)2=(JString)ab}");
    EXPECT_EQ(utf8(intGrid({{1, 2}, {3, 4}}).toString()), "[[1, 2], [3, 4]]");
    EXPECT_EQ(utf8(ValueObject<bool>(false).toString()), "false");
    EXPECT_EQ(utf8(Object().toString()), "NULL");
    EXPECT_EQ(utf8(ValueObject<double>(0.5).toString(true)), "(double)0.500000");
    // Normal output reports nothing, so the single line counted below belongs to the unsupported
    // type alone.
    EXPECT_TRUE(debug.lines.empty());

    const int raw = 1;
    EXPECT_EQ(utf8(Object(&raw, 'Q', 0).toString()), "Error: unsupported type");
    ASSERT_EQ(debug.lines.size(), 1u);
    EXPECT_EQ(debug.lines[0], "Error: unsupported type");
}

}  // namespace
