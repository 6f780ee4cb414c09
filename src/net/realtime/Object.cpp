/*
 * Implements a value whose type is known only at run time. Scalar numbers, texts and tables live
 * inside the object itself; arrays, vectors and nested objects live in a heap payload that it owns
 * alone. The store_ tag says which of these is alive and so decides how the value is copied,
 * moved, compared and destroyed, and it must change together with the storage. Construction from
 * raw data goes through build, which checks the shape first, while assignment releases the old
 * payload and then takes over the new one.
 */
#include "net/realtime/Object.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "net/realtime/Hashtable.h"
#include "net/realtime/JVector.h"

namespace RT {

// Type-erased content of a value kept on the heap. It does not remember its sizes, so the owning
// Object passes them in for cloning. The virtual destructor is required because release() deletes
// through this base.
struct Object::Payload {
    virtual ~Payload() = default;
    virtual std::unique_ptr<Payload> clone(unsigned dimensions, const short* sizes) const = 0;
    // Same type, dimensions and sizes are checked by the caller.
    virtual bool equals(const Payload& other) const = 0;
    // For two or more dimensions this is the outermost pointer table, whereas elementData is the
    // first element of the flat run. Below two dimensions both are the same address.
    virtual void* data() = 0;
    virtual void* elementData() = 0;
    virtual std::size_t count() const = 0;
};

namespace {

// Limits elements and pointer entries alike to 16,777,216, so a few large sizes cannot ask for a
// huge allocation: 32767 by 32767 is refused.
constexpr std::size_t kMaxElements = std::size_t{1} << 24;

// Carries a type as an empty value, so that a generic lambda can learn the element type without an
// element being constructed.
template <typename T>
struct Tag {
    using type = T;
};

// Calls f(Tag<T>) for the element type of an array payload type; answers
// fallback for every other type code.
template <typename R, typename F>
R dispatch(nByte type, R fallback, F&& f) {
    switch (type) {
        case TypeCode::BYTE: return f(Tag<nByte>{});
        case TypeCode::SHORT: return f(Tag<short>{});
        case TypeCode::INTEGER: return f(Tag<int>{});
        case TypeCode::LONG: return f(Tag<std::int64_t>{});
        case TypeCode::FLOAT: return f(Tag<float>{});
        case TypeCode::DOUBLE: return f(Tag<double>{});
        case TypeCode::BOOLEAN: return f(Tag<bool>{});
        case TypeCode::STRING: return f(Tag<JString>{});
        case TypeCode::HASHTABLE: return f(Tag<Hashtable>{});
        case TypeCode::OBJECT: return f(Tag<Object>{});
        // VECTOR, CUSTOM, NIL and EMPTY also land here, so callers that support them have to
        // handle them before dispatching.
        default: return fallback;
    }
}

// Element count and the number of pointers of the levels above the last;
// false for a shape no value can have.
bool shapeOf(unsigned dimensions, const short* sizes, std::size_t& elements, std::size_t& pointers) {
    elements = 1;
    pointers = 0;
    if (dimensions == 0) return true;
    if (!sizes || dimensions > Object::kMaxDimensions) return false;
    std::size_t partial = 1;
    for (unsigned k = 0; k < dimensions; ++k) {
        if (sizes[k] < 0) return false;
        partial *= static_cast<std::size_t>(sizes[k]);
        // Tested in each round, before the next multiplication. The product therefore never
        // exceeds 2^24 times 32767, which a 64-bit size_t holds easily.
        if (partial > kMaxElements) return false;
        // Sizes {2, 3, 4} give partial products 2, 6 and 24, hence 2 + 6 = 8 pointers and 24
        // elements. A size of 0 is allowed and yields no elements.
        if (k + 1 < dimensions) pointers += partial;
    }
    elements = partial;
    return pointers <= kMaxElements;
}

// Keeps all elements in one row-major run and adds pointer tables on top, so the same data can be
// read flat or as nested arrays.
template <typename T>
struct ArrayPayload final : Object::Payload {
    // The initializers depend on the declaration order of the members: items reads heapItems, so
    // heapItems must stay declared before it. The parentheses after new T[n] zero the numbers,
    // which zero-filled values rely on.
    ArrayPayload(std::size_t n, unsigned dimensions, const short* sizes, std::size_t pointerCount)
        : heapItems(n == 1 ? nullptr : new T[n]()), items(n == 1 ? &single : heapItems.get()), count_(n) {
        link(dimensions, sizes, pointerCount);
    }
    // A memberwise copy would leave items, top and the pointer tables aimed at the source's
    // memory.
    ArrayPayload(const ArrayPayload&) = delete;
    ArrayPayload& operator=(const ArrayPayload&) = delete;

    // Points every level above the last at the next one, outermost first.
    void link(unsigned dimensions, const short* sizes, std::size_t pointerCount) {
        if (dimensions < 2) {
            top = items;
            return;
        }
        // The table gets its full size before any address into it is taken; growing it afterwards
        // would invalidate the links between levels.
        pointers.assign(pointerCount, nullptr);
        // With sizes {2, 3, 4}, entries 0 and 1 point at entries 2 and 5 of the same table, and
        // entries 2 to 7 point at elements 0, 4, 8, 12, 16 and 20.
        std::size_t levelStart = 0, levelCount = static_cast<std::size_t>(sizes[0]);
        for (unsigned k = 0; k + 1 < dimensions; ++k) {
            const std::size_t next = levelStart + levelCount;
            const auto stride = static_cast<std::size_t>(sizes[k + 1]);
            const bool lastPointerLevel = k + 2 == dimensions;
            for (std::size_t j = 0; j < levelCount; ++j)
                pointers[levelStart + j] = lastPointerLevel ? static_cast<void*>(items + j * stride)
                                                            : static_cast<void*>(pointers.data() + next + j * stride);
            levelStart = next;
            levelCount *= stride;
        }
        top = pointers.data();
    }

    std::unique_ptr<Object::Payload> clone(unsigned dimensions, const short* sizes) const override {
        // The new payload links its own pointer tables, so only the elements need copying.
        auto copy = std::make_unique<ArrayPayload>(count_, dimensions, sizes, pointers.size());
        for (std::size_t i = 0; i < count_; ++i) copy->items[i] = items[i];
        return copy;
    }

    bool equals(const Object::Payload& other) const override {
        const auto& that = static_cast<const ArrayPayload&>(other);
        if (that.count_ != count_) return false;
        // Elements are compared with their own ==, so a float array holding a NaN does not equal
        // its copy.
        for (std::size_t i = 0; i < count_; ++i)
            if (!(items[i] == that.items[i])) return false;
        return true;
    }

    void* data() override { return top; }
    void* elementData() override { return items; }
    std::size_t count() const override { return count_; }

    T single{};  // a scalar's element, saving an allocation per value
    std::unique_ptr<T[]> heapItems;
    // Points at single when there is exactly one element, else at heapItems; code that walks the
    // elements uses this and needs no case distinction.
    T* items;
    std::size_t count_;
    std::vector<void*> pointers;
    void* top = nullptr;
};

// Holds a vector value. The shape arguments are ignored because build refuses a vector with
// dimensions, and the copy is deep because the vector clones its elements.
struct VectorPayload final : Object::Payload {
    std::unique_ptr<Object::Payload> clone(unsigned, const short*) const override {
        auto copy = std::make_unique<VectorPayload>();
        copy->vector = vector;
        return copy;
    }
    bool equals(const Object::Payload& other) const override {
        return vector == static_cast<const VectorPayload&>(other).vector;
    }
    void* data() override { return &vector; }
    void* elementData() override { return &vector; }
    std::size_t count() const override { return 1; }

    JVector<Object> vector;
};

// Copies the elements of a nested pointer layout into out, row by row.
template <typename T>
bool copyNested(const void* data, unsigned level, unsigned dimensions, const short* sizes, T*& out) {
    // A null row anywhere makes the whole copy fail, and build then discards the half-filled
    // payload.
    if (!data) return false;
    if (dimensions < 2 || level + 1 == dimensions) {
        const std::size_t n = dimensions == 0 ? 1 : static_cast<std::size_t>(sizes[level]);
        const T* source = static_cast<const T*>(data);
        // Since out is a reference, it keeps advancing across the recursive calls and successive
        // rows end up next to each other in the flat run.
        for (std::size_t i = 0; i < n; ++i) *out++ = source[i];
        return true;
    }
    const auto* rows = static_cast<const void* const*>(data);
    for (short j = 0; j < sizes[level]; ++j)
        if (!copyNested(rows[j], level + 1, dimensions, sizes, out)) return false;
    return true;
}

// The null answer matters as much as the names: toString takes it to mean that the type is not a
// number and tries the other labels.
const wchar_t* numberTypeName(nByte type) {
    switch (type) {
        case TypeCode::BYTE: return ToString::RT_STR_UCHAR;
        case TypeCode::SHORT: return ToString::RT_STR_SHORT;
        case TypeCode::INTEGER: return ToString::RT_STR_INT;
        case TypeCode::LONG: return ToString::RT_STR_LONGLONG;
        case TypeCode::FLOAT: return ToString::RT_STR_FLOAT;
        case TypeCode::DOUBLE: return ToString::RT_STR_DOUBLE;
        case TypeCode::BOOLEAN: return ToString::RT_STR_BOOL;
        default: return nullptr;
    }
}

// These overloads turn one element into text; numbers go through a temporary because JString
// formats them in its assignment operators. They must stand before appendLevel, since
// argument-dependent lookup finds no later overload for plain numbers.
void appendElement(JString& out, nByte value, bool) {
    JString t;
    t = value;
    out += t;
}
void appendElement(JString& out, short value, bool) {
    JString t;
    t = value;
    out += t;
}
void appendElement(JString& out, int value, bool) {
    JString t;
    t = value;
    out += t;
}
void appendElement(JString& out, std::int64_t value, bool) {
    JString t;
    // The cast selects the long long assignment whichever type std::int64_t names on the platform.
    t = static_cast<long long>(value);
    out += t;
}
void appendElement(JString& out, float value, bool) {
    JString t;
    t = value;
    out += t;
}
void appendElement(JString& out, double value, bool) {
    JString t;
    t = value;
    out += t;
}
void appendElement(JString& out, bool value, bool) { out += JString(value ? L"true" : L"false"); }
void appendElement(JString& out, const JString& value, bool) { out += value; }
void appendElement(JString& out, const Hashtable& value, bool withTypes) { value.toString(out, withTypes); }
void appendElement(JString& out, const Object& value, bool withTypes) { value.toString(out, withTypes); }

// Prints from the flat run and needs no pointer tables: the iterator is shared by all recursion
// levels and moves on by one per element. Sizes {2, 3} over 1 to 6 give [[1, 2, 3], [4, 5, 6]],
// and a size of 0 gives [].
template <typename T>
void appendLevel(JString& out, const T*& it, unsigned level, unsigned dimensions, const short* sizes, bool withTypes) {
    if (dimensions == 0) {
        appendElement(out, *it++, withTypes);
        return;
    }
    out += JString(L"[");
    for (short i = 0; i < sizes[level]; ++i) {
        if (i) out += JString(L", ");
        if (level + 1 == dimensions) appendElement(out, *it++, withTypes);
        else appendLevel(out, it, level + 1, dimensions, sizes, withTypes);
    }
    out += JString(L"]");
}

void reportInvalid() { Base::debugReturn(JString(L"Object: the given data does not describe a value")); }

}  // namespace

namespace {
// Types whose scalars are kept inline as raw bytes. Copying and moving them transfers 8 bytes, so
// a wider type must not be added here without changing that.
bool isNumber(nByte type) {
    switch (type) {
        case TypeCode::BYTE:
        case TypeCode::SHORT:
        case TypeCode::INTEGER:
        case TypeCode::LONG:
        case TypeCode::FLOAT:
        case TypeCode::DOUBLE:
        case TypeCode::BOOLEAN: return true;
        default: return false;
    }
}

// Valid only while store_ says that a T is alive in these bytes. The launder is needed because the
// object was created there by placement new, not declared as a T.
template <typename T>
T* inlineAs(unsigned char* bytes) {
    return std::launder(reinterpret_cast<T*>(bytes));
}
}  // namespace

Object::Object(const void* data, nByte type, nByte customType) {
    build(data, type, customType, 0, nullptr, Layout::Nested);
}

// Passing the address of the parameter is fine because build copies the sizes into the object
// before this call returns.
Object::Object(const void* data, nByte type, nByte customType, short size) {
    build(data, type, customType, 1, &size, Layout::Nested);
}

Object::Object(const void* data, nByte type, nByte customType, unsigned dimensions, const short* sizes) {
    build(data, type, customType, dimensions, sizes, Layout::Nested);
}

// The one path on which null data is accepted for a non-empty shape: numbers become 0, texts and
// tables empty.
Object Object::zeroFilled(nByte type, unsigned dimensions, const short* sizes) {
    Object value;
    value.build(nullptr, type, 0, dimensions, sizes, Layout::Zero);
    return value;
}

// Expects the elements as one contiguous row-major run, unlike the constructors, which follow row
// pointers from two dimensions up.
Object Object::fromElements(nByte type, unsigned dimensions, const short* sizes, const void* elements) {
    Object value;
    value.build(elements, type, 0, dimensions, sizes, Layout::Flat);
    return value;
}

// Releases the old payload, resets the description, validates the shape and only then constructs.
// The data must not point into this object, as it would be destroyed before being read; the
// setters avoid that by building a temporary. store_ is set after each construction, so an
// exception in a copy leaves nothing half-built to destroy.
void Object::build(const void* data, nByte type, nByte customType, unsigned dimensions, const short* sizes,
                   Layout layout) {
    static_assert(sizeof(JString) <= kInlineSize && alignof(JString) <= 8, "a text fits in a value");
    static_assert(sizeof(Hashtable) <= kInlineSize && alignof(Hashtable) <= 8, "a table fits in a value");
    release();
    sizes_.clear();
    type_ = type;
    customType_ = 0;
    dimensions_ = 0;
    if (type == TypeCode::NIL || type == TypeCode::EMPTY) return;

    std::size_t elements = 0, pointers = 0;
    const bool validShape =
        shapeOf(dimensions, sizes, elements, pointers) && !(type == TypeCode::VECTOR && dimensions > 0);
    // An array with no elements may come with null data, because nothing will be read from it.
    const bool needsData = layout != Layout::Zero && elements > 0;
    // Dispatch serves here as a plain test for a known element type; for other codes the data
    // pointer is never read and may be null.
    const bool payloadType = type == TypeCode::VECTOR || dispatch(type, false, [](auto) { return true; });
    if (!validShape || (payloadType && needsData && !data)) {
        reportInvalid();
        type_ = TypeCode::NIL;
        return;
    }
    dimensions_ = dimensions;
    if (dimensions == 0) sizes_.assignScalar();
    else sizes_.assign(sizes, sizes + dimensions);

    if (type == TypeCode::CUSTOM) {
        // A custom value records its code and shape but no payload, so store_ stays None and the
        // element count is 0.
        customType_ = customType;
        return;
    }
    if (type == TypeCode::VECTOR) {
        auto payload = std::make_unique<VectorPayload>();
        // Data can be null here only for a zero-filled value, which then holds an empty vector.
        if (data) payload->vector = *static_cast<const JVector<Object>*>(data);
        storage_.heap = payload.release();
        store_ = Store::Heap;
        return;
    }
    // A scalar OBJECT is left out because an Object cannot fit inside its own inline bytes; it
    // goes to the heap below as an array payload with one element.
    if (dimensions == 0 && (isNumber(type) || type == TypeCode::STRING || type == TypeCode::HASHTABLE)) {
        // A scalar's nested and flat layouts are the same: data points at the element.
        dispatch(type, true, [&](auto tag) {
            using T = typename decltype(tag)::type;
            // The lambda is compiled for every element type, Object included, although that one
            // cannot arrive here at run time. Without this test its placement new into the inline
            // bytes would still be compiled.
            if constexpr (!std::is_same_v<T, Object>) {
                if (layout == Layout::Zero) ::new (static_cast<void*>(storage_.bytes)) T();
                else ::new (static_cast<void*>(storage_.bytes)) T(*static_cast<const T*>(data));
            }
            return true;
        });
        store_ = type == TypeCode::STRING ? Store::String : type == TypeCode::HASHTABLE ? Store::Table : Store::Number;
        return;
    }
    // An unknown type code keeps its sizes and has no payload.
    const bool ok = dispatch(type, true, [&](auto tag) {
        using T = typename decltype(tag)::type;
        auto payload = std::make_unique<ArrayPayload<T>>(elements, dimensions_, sizes_.data(), pointers);
        if (layout == Layout::Flat && elements > 0) {
            const T* source = static_cast<const T*>(data);
            for (std::size_t i = 0; i < elements; ++i) payload->items[i] = source[i];
        } else if (layout == Layout::Nested && elements > 0) {
            T* out = payload->items;
            // Leaving early lets the unique_ptr free the payload, and store_ is still None at that
            // point.
            if (!copyNested(data, 0, dimensions_, sizes_.data(), out)) return false;
        }
        storage_.heap = payload.release();
        store_ = Store::Heap;
        return true;
    });
    // Reached when a nested layout contains a null pointer, for example sizes {2, 3} with a null
    // second row. Unknown type codes count as success.
    if (!ok) {
        reportInvalid();
        *this = Object();
    }
}

// Ends the payload only; type_, sizes_ and dimensions_ keep their old values, so each caller has
// to set them. Resetting store_ makes a second call harmless.
void Object::release() noexcept {
    switch (store_) {
        case Store::String: inlineAs<JString>(storage_.bytes)->~JString(); break;
        case Store::Table: inlineAs<Hashtable>(storage_.bytes)->~Hashtable(); break;
        case Store::Heap: delete storage_.heap; break;
        default: break;
    }
    store_ = Store::None;
}

// Expects that this object owns no payload, since whatever is in the storage is overwritten
// without being destroyed.
void Object::copyFrom(const Object& other) {
    switch (other.store_) {
        case Store::Number: std::memcpy(storage_.bytes, other.storage_.bytes, sizeof(std::int64_t)); break;
        case Store::String:
            ::new (static_cast<void*>(storage_.bytes)) JString(*inlineAs<JString>(other.storage_.bytes));
            break;
        case Store::Table:
            ::new (static_cast<void*>(storage_.bytes)) Hashtable(*inlineAs<Hashtable>(other.storage_.bytes));
            break;
        case Store::Heap:
            // The sizes must come from other, because this object's own are assigned only further
            // down.
            storage_.heap = other.storage_.heap->clone(other.dimensions_, other.sizes_.data()).release();
            break;
        case Store::None: break;
    }
    store_ = other.store_;
    sizes_ = other.sizes_;
    type_ = other.type_;
    customType_ = other.customType_;
    dimensions_ = other.dimensions_;
}

// Like copyFrom, this needs an object without a live payload. The source ends up as a NIL value
// that can be destroyed or assigned again.
void Object::takeFrom(Object& other) noexcept {
    const Store store = other.store_;
    switch (store) {
        case Store::Number: std::memcpy(storage_.bytes, other.storage_.bytes, sizeof(std::int64_t)); break;
        case Store::String:
            ::new (static_cast<void*>(storage_.bytes)) JString(std::move(*inlineAs<JString>(other.storage_.bytes)));
            break;
        case Store::Table:
            ::new (static_cast<void*>(storage_.bytes)) Hashtable(std::move(*inlineAs<Hashtable>(other.storage_.bytes)));
            break;
        case Store::Heap:
            storage_.heap = other.storage_.heap;
            other.store_ = Store::None;  // ownership moved; nothing to end there
            break;
        case Store::None: break;
    }
    store_ = store;
    // A moved-from text or table is still a live object in the source's bytes and has to be
    // destroyed there. For a heap payload this does nothing, as the tag was already reset.
    other.release();
    sizes_ = std::move(other.sizes_);
    type_ = other.type_;
    customType_ = other.customType_;
    dimensions_ = other.dimensions_;
    other.sizes_.clear();
    other.type_ = TypeCode::NIL;
    other.customType_ = 0;
    other.dimensions_ = 0;
}

Object::Object(const Object& other) : Base(other) { copyFrom(other); }

Object::Object(Object&& other) noexcept : Base(other) { takeFrom(other); }

Object& Object::operator=(const Object& other) {
    if (this != &other) {
        // Copying before anything is released keeps this value intact if the copy throws, and also
        // allows assigning an element of this object's own vector or array to it.
        Object copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Object& Object::operator=(Object&& other) noexcept {
    // Without this test a self-move would release the payload and then take over the remains. For
    // the same reason other must not lie inside this object's own payload.
    if (this != &other) {
        release();
        takeFrom(other);
    }
    return *this;
}

// The old payload is destroyed before the text is moved in, so text must not be the one this
// object already holds.
void Object::adopt(JString&& text) { becomeString() = std::move(text); }

void Object::adopt(Hashtable&& table) { becomeTable() = std::move(table); }

// Makes this a scalar text and returns it for filling in place. It starts out empty even if the
// object held a text before, and the reference ends with the next change of the value.
JString& Object::becomeString() {
    release();
    ::new (static_cast<void*>(storage_.bytes)) JString();
    store_ = Store::String;
    type_ = TypeCode::STRING;
    customType_ = 0;
    dimensions_ = 0;
    sizes_.assignScalar();
    return *inlineAs<JString>(storage_.bytes);
}

// The table counterpart of becomeString, with the same reset and the same limited life of the
// reference.
Hashtable& Object::becomeTable() {
    release();
    ::new (static_cast<void*>(storage_.bytes)) Hashtable();
    store_ = Store::Table;
    type_ = TypeCode::HASHTABLE;
    customType_ = 0;
    dimensions_ = 0;
    sizes_.assignScalar();
    return *inlineAs<Hashtable>(storage_.bytes);
}

// The temporary is complete before the old value is released, so data may point into this very
// object.
void Object::set(const void* data, nByte type, nByte customType) { *this = Object(data, type, customType); }

void Object::set(const void* data, nByte type, nByte customType, short size) {
    *this = Object(data, type, customType, size);
}

void Object::set(const void* data, nByte type, nByte customType, unsigned dimensions, const short* sizes) {
    *this = Object(data, type, customType, dimensions, sizes);
}

// Replaces the content under the current type and shape, so data must match both, with row
// pointers from two dimensions up. NIL and EMPTY give no way to interpret data and the call is
// ignored. Null data for a non-empty array turns the value into NIL.
void Object::setData(const void* data) {
    if (type_ == TypeCode::NIL || type_ == TypeCode::EMPTY) return;
    const SizeList sizes = sizes_;
    *this = Object(data, type_, customType_, dimensions_, sizes.data());
}

// For a heap array this yields the nested layout that the constructors and setData accept, so the
// result can be handed back to them.
const void* Object::getData() const { return store_ == Store::Heap ? storage_.heap->data() : elementData(); }

void* Object::getData() { return store_ == Store::Heap ? storage_.heap->data() : elementData(); }

// Counts across all dimensions: sizes {2, 3} answer 6. A vector counts as one element however many
// items it has.
std::size_t Object::getElementCount() const {
    return store_ == Store::None ? 0 : store_ == Store::Heap ? storage_.heap->count() : 1;
}

// Requires a heap payload; store_ is not checked here.
void* Object::heapElementData() const { return storage_.heap->elementData(); }

// Null for anything but a vector. The cast is valid because build pairs the VECTOR code with a
// VectorPayload, and the pointer lasts until the value is replaced.
const JVector<Object>* Object::getVector() const {
    return type_ == TypeCode::VECTOR && store_ == Store::Heap ? &static_cast<VectorPayload*>(storage_.heap)->vector
                                                              : nullptr;
}

JVector<Object>* Object::getVector() {
    return type_ == TypeCode::VECTOR && store_ == Store::Heap ? &static_cast<VectorPayload*>(storage_.heap)->vector
                                                              : nullptr;
}

// Leaves EMPTY, the mark of a failed conversion, whereas a refused build leaves NIL.
void Object::makeEmpty() {
    release();
    sizes_.clear();
    type_ = TypeCode::EMPTY;
    customType_ = 0;
    dimensions_ = 0;
}

// The codes must match exactly and no number is converted: a SHORT source asked for as INTEGER
// gives the empty value.
void Object::convert(const Object* source, nByte type) {
    if (source && source->type_ == type) {
        // Converting an object to the type it already has must leave it untouched, hence the test
        // against itself.
        if (source != this) *this = *source;
    } else {
        makeEmpty();
    }
}

void Object::convert(const Object* source, nByte type, unsigned dimensions) {
    if (source && source->dimensions_ == dimensions) convert(source, type);
    else makeEmpty();
}

// Expects both sides to have the same type and shape, which operator== has established; the casts
// on the other object depend on it.
bool Object::payloadEquals(const Object& other) const {
    switch (store_) {
        case Store::Number:
            return dispatch(type_, false, [&](auto tag) {
                using T = typename decltype(tag)::type;
                // Restricts the comparison to plain numbers, since the lambda is also compiled for
                // texts, tables and objects.
                if constexpr (std::is_arithmetic_v<T>)
                    return *static_cast<const T*>(elementData()) == *static_cast<const T*>(other.elementData());
                else return false;
            });
        case Store::String: return *inlineAs<JString>(storage_.bytes) == *inlineAs<JString>(other.storage_.bytes);
        case Store::Table: return *inlineAs<Hashtable>(storage_.bytes) == *inlineAs<Hashtable>(other.storage_.bytes);
        case Store::Heap: return storage_.heap->equals(*other.storage_.heap);
        case Store::None: return false;
    }
    return false;
}

bool Object::operator==(const Object& other) const {
    // Without a payload on either side the type codes are not compared, so NIL and EMPTY are equal
    // to each other.
    if (store_ == Store::None) return other.store_ == Store::None && sizes_.empty() && other.sizes_.empty();
    if (other.store_ == Store::None || sizes_.empty() || other.sizes_.empty()) return false;
    // Sizes count as well as content: six equal numbers as {2, 3} and as {3, 2} are different
    // values.
    if (type_ != other.type_ || dimensions_ != other.dimensions_ || customType_ != other.customType_ ||
        sizes_ != other.sizes_)
        return false;
    return payloadEquals(other);
}

JString Object::typeToString() const { return JString(L"(Object)"); }

// Writes an optional type label and then the value. An array of numbers or texts gets its label
// once, in front of the brackets, while nested objects and tables receive withTypes and label
// themselves.
JString& Object::toString(JString& out, bool withTypes) const {
    if (withTypes) {
        if (const wchar_t* name = numberTypeName(type_)) {
            out += JString(L"(");
            out += JString(name);
            out += JString(L")");
        } else if (type_ == TypeCode::NIL || type_ == TypeCode::EMPTY) {
            // With types on, a NIL value reads (NULL)NULL, as the value text follows the label.
            out += JString(L"(NULL)");
        } else if (type_ == TypeCode::STRING) {
            out += JString().typeToString();
        } else if (type_ == TypeCode::HASHTABLE) {
            out += Hashtable().typeToString();
        } else if (type_ == TypeCode::VECTOR) {
            out += JVector<Object>().typeToString();
        } else if (type_ == TypeCode::OBJECT) {
            // A virtual call, so a derived class can supply its own label.
            out += typeToString();
        }
    }
    appendValueText(out, withTypes);
    return out;
}

void Object::appendValueText(JString& out, bool withTypes) const {
    // Vectors have to be handled first, because dispatch knows no element type for them and would
    // print nothing.
    if (type_ == TypeCode::VECTOR && store_ == Store::Heap) {
        getVector()->toString(out, withTypes);
        return;
    }
    if (store_ != Store::None) {
        dispatch(type_, false, [&](auto tag) {
            using T = typename decltype(tag)::type;
            // A local cursor that appendLevel advances; the payload itself is only read.
            const T* it = static_cast<const T*>(elementData());
            appendLevel(out, it, 0, dimensions_, sizes_.data(), withTypes);
            return true;
        });
        return;
    }
    if (type_ == TypeCode::NIL || type_ == TypeCode::EMPTY || type_ == TypeCode::CUSTOM) {
        out += JString(L"NULL");
        return;
    }
    // Left for type codes that build accepted without knowing them: the problem is reported and
    // also shows up in the text.
    const JString error(L"Error: unsupported type");
    Base::debugReturn(error);
    out += error;
}

}  // namespace RT
