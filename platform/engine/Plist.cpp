/*
 * Turns property list bytes into the engine's Dictionary, Array and String objects with the help
 * of libplist. The bytes first pass a size check and a scan of their shape (nesting, number of
 * values, keys per dictionary); only then does libplist build its tree, which is converted
 * recursively and freed. Scalars become Strings, dates and binary data included. A failure at any
 * stage, down to a single value that cannot be converted, gives null for the whole document.
 */
#include "Plist.h"

#include <plist/plist.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "FileUtils.h"
#include "Platform.h"

namespace engine {
namespace {

constexpr const char* kTag = "Plist";
// Seconds from the Unix epoch to the plist epoch, 2001-01-01T00:00:00Z.
constexpr std::int64_t kPlistEpoch = 978307200;

// Frees a whole libplist tree through its root. plist_t is itself a void pointer, which is why
// PlistPtr holds void.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// For the key strings that plist_dict_next_item allocates and leaves to the caller to free.
struct CFree {
    void operator()(void* p) const { std::free(p); }
};
using CString = std::unique_ptr<char, CFree>;

// Every three bytes form a 24-bit chunk that is written as four 6-bit digits. A missing byte
// counts as zero bits and its digit is replaced by '='. The single byte 0x4D gives the chunk
// 0x4D0000, so digits 19 and 16, and the text "TQ==".
std::string base64(const unsigned char* data, std::size_t length) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    for (std::size_t i = 0; i < length; i += 3) {
        std::uint32_t chunk = static_cast<std::uint32_t>(data[i]) << 16;
        if (i + 1 < length) chunk |= static_cast<std::uint32_t>(data[i + 1]) << 8;
        if (i + 2 < length) chunk |= data[i + 2];
        out.push_back(kDigits[(chunk >> 18) & 63]);
        out.push_back(kDigits[(chunk >> 12) & 63]);
        out.push_back(i + 1 < length ? kDigits[(chunk >> 6) & 63] : '=');
        out.push_back(i + 2 < length ? kDigits[chunk & 63] : '=');
    }
    return out;
}

// Gives the shortest text that reads back as the same double, so 0.1 stays "0.1" whatever the
// locale. to_chars writes no NUL, so the string is built from the end pointer.
std::string realText(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Formats in UTC, so 0 gives "2001-01-01T00:00:00Z". A time that gmtime_r cannot break down gives
// an empty text.
std::string dateText(std::int32_t seconds) {
    std::time_t unixTime = static_cast<std::time_t>(kPlistEpoch + seconds);
    std::tm utc{};
    if (!gmtime_r(&unixTime, &utc)) return {};
    char buffer[32];
    std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(buffer, n);
}

// Walks a binary plist's object graph without building it: depth and the size
// the tree would expand to (shared objects count once per reference).
class BinaryShape {
public:
    // Only a view is kept, so the bytes must outlive the check.
    BinaryShape(std::span<const unsigned char> bytes, std::size_t maxKeys) : bytes_(bytes), maxKeys_(maxKeys) {}

    // Walks depth first with its own stack, so deep nesting does not use up the call stack. In
    // state_, 0 is unseen, 1 is still on the stack and 2 is finished. A finished object keeps its
    // totals, so a shared one is walked once but counted at each reference: an array of 3 scalars
    // counts 4, and a root array holding it twice counts 4 + 4 + 1 = 9.
    bool check(std::string* why) {
        if (!readTrailer()) return fail(why, "broken binary trailer");
        // The count comes from the file, so it is limited before the three tables are sized from
        // it.
        if (objects_ > Plist::kMaxNodes) return fail(why, "too many objects");
        state_.assign(objects_, 0);
        count_.assign(objects_, 0);
        depth_.assign(objects_, 0);

        // cursor is the next reference to follow, counted from firstRef; count and depth gather
        // the totals of the children finished so far.
        struct Frame {
            std::uint64_t index, firstRef, refs, cursor, count, depth;
        };
        std::vector<Frame> stack;
        bool tooManyKeys = false;
        // push can only report success or failure, so tooManyKeys carries the reason over to
        // broken, which picks the message.
        auto push = [&](std::uint64_t index) {
            Frame frame{index, 0, 0, 0, 0, 0};
            bool dictionary = false;
            if (!describe(index, frame.firstRef, frame.refs, dictionary)) return false;
            // refs covers keys and values together, so 5 entries appear here as 10 references.
            if (dictionary && frame.refs / 2 > maxKeys_) {
                tooManyKeys = true;
                return false;
            }
            state_[index] = 1;
            stack.push_back(frame);
            return true;
        };
        auto broken = [&] {
            return fail(why, tooManyKeys ? "a dictionary holds too many keys" : "broken binary object");
        };
        if (!push(top_)) return broken();
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.cursor < frame.refs) {
                std::uint64_t child = 0;
                if (!readUInt(frame.firstRef + frame.cursor * refSize_, refSize_, child) || child >= objects_)
                    return fail(why, "broken binary reference");
                // Must come before push(child): that call may reallocate the stack, after which
                // frame no longer refers to anything valid.
                ++frame.cursor;
                // A child still on the stack is an ancestor of the object that refers to it, so
                // expanding it would never end.
                if (state_[child] == 1) return fail(why, "an object contains itself");
                if (state_[child] == 2) {
                    frame.count = saturate(frame.count + count_[child]);
                    frame.depth = std::max<std::uint64_t>(frame.depth, depth_[child]);
                    continue;
                }
                if (!push(child)) return broken();
                // The extra place is for a scalar inside the deepest permitted container. A
                // container in that place is caught by the depth test once it finishes.
                if (stack.size() > static_cast<std::size_t>(Plist::kMaxDepth) + 1) return fail(why, "nested too deep");
                continue;
            }
            Frame done = frame;
            stack.pop_back();
            // An empty container has no references but still adds a level, so its kind has to be
            // looked up.
            bool container = done.refs > 0 || isContainer(done.index);
            std::uint64_t count = saturate(done.count + 1);
            std::uint64_t depth = done.depth + (container ? 1 : 0);
            state_[done.index] = 2;
            count_[done.index] = static_cast<std::uint32_t>(count);
            depth_[done.index] = static_cast<std::uint16_t>(std::min<std::uint64_t>(depth, 0xFFFF));
            if (count > Plist::kMaxNodes) return fail(why, "expands to too many values");
            if (depth > static_cast<std::uint64_t>(Plist::kMaxDepth)) return fail(why, "nested too deep");
            if (!stack.empty()) {
                Frame& parent = stack.back();
                parent.count = saturate(parent.count + count);
                parent.depth = std::max(parent.depth, depth);
            }
        }
        return true;
    }

private:
    static bool fail(std::string* why, const char* text) {
        if (why) *why = text;
        return false;
    }
    // Totals stop at one past the limit, which is enough to fail the test. Without the cap,
    // objects that each refer twice to the next would double the total at every level until it
    // overflowed.
    static std::uint64_t saturate(std::uint64_t n) { return std::min<std::uint64_t>(n, Plist::kMaxNodes + 1); }

    // Reads big-endian, so the bytes 01 02 give 258. The range is tested by subtraction because
    // pos + width could wrap when pos comes from the file.
    bool readUInt(std::uint64_t pos, std::uint64_t width, std::uint64_t& out) const {
        if (width == 0 || width > 8 || pos > bytes_.size() || width > bytes_.size() - pos) return false;
        out = 0;
        for (std::uint64_t i = 0; i < width; ++i) out = (out << 8) | bytes_[pos + i];
        return true;
    }

    // Reads the widths, object count, root index and table position from the last 32 bytes. The
    // other methods rely on these fields, so nothing else may run until this has succeeded.
    bool readTrailer() {
        constexpr std::size_t kHeader = 8, kTrailer = 32;
        if (bytes_.size() < kHeader + kTrailer) return false;
        std::size_t t = bytes_.size() - kTrailer;
        offsetSize_ = bytes_[t + 6];
        refSize_ = bytes_[t + 7];
        std::uint64_t tableOffset = 0;
        if (!readUInt(t + 8, 8, objects_) || !readUInt(t + 16, 8, top_) || !readUInt(t + 24, 8, tableOffset))
            return false;
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return false;
        if (objects_ == 0 || top_ >= objects_ || tableOffset < kHeader || tableOffset > t) return false;
        // Dividing avoids a product that could wrap. Once this holds, the table entry of any index
        // below objects_ ends before the trailer.
        if (objects_ > (t - tableOffset) / offsetSize_) return false;
        table_ = tableOffset;
        // Objects have to lie between the header and the offset table, so the start of the table
        // is also the limit for object data.
        objectsEnd_ = tableOffset;
        return true;
    }

    bool offsetOf(std::uint64_t index, std::uint64_t& pos) const {
        return readUInt(table_ + index * offsetSize_, offsetSize_, pos) && pos >= 8 && pos < objectsEnd_;
    }

    bool isContainer(std::uint64_t index) const {
        std::uint64_t pos = 0;
        if (!offsetOf(index, pos)) return false;
        // The high nibble of a marker byte is the object's kind: 0xA is an array, 0xC a set and
        // 0xD a dictionary.
        unsigned kind = bytes_[pos] >> 4;
        return kind == 0xA || kind == 0xC || kind == 0xD;
    }

    // An object's length field: the low nibble of its marker, or an integer
    // object after it when the nibble is 0xF.
    bool readCount(std::uint64_t pos, std::uint64_t& count, std::uint64_t& dataStart) const {
        count = bytes_[pos] & 0xF;
        dataStart = pos + 1;
        if (count != 0xF) return true;
        if (pos + 1 >= objectsEnd_) return false;
        // The markers 0x10 to 0x13 announce 1, 2, 4 or 8 length bytes. The bytes 5F 10 14
        // therefore start a text of 20 characters whose data begins three bytes after the first
        // marker.
        unsigned intMarker = bytes_[pos + 1];
        if ((intMarker >> 4) != 0x1 || (intMarker & 0xF) > 3) return false;
        std::uint64_t width = std::uint64_t{1} << (intMarker & 0xF);
        if (!readUInt(pos + 2, width, count)) return false;
        dataStart = pos + 2 + width;
        // Besides refusing impossible lengths, this keeps count * 2 in describe from overflowing.
        return count <= bytes_.size();
    }

    // The references an object holds (none for scalars). Texts are checked
    // for NUL characters, which libplist's text getters abort on.
    bool describe(std::uint64_t index, std::uint64_t& firstRef, std::uint64_t& refs, bool& dictionary) const {
        std::uint64_t pos = 0;
        if (!offsetOf(index, pos)) return false;
        unsigned kind = bytes_[pos] >> 4;
        refs = 0;
        dictionary = kind == 0xD;
        bool text = kind == 0x5 || kind == 0x6;
        bool container = kind == 0xA || kind == 0xC || kind == 0xD;
        if (!text && !container) return true;
        std::uint64_t count = 0, start = 0;
        if (!readCount(pos, count, start) || start > objectsEnd_) return false;
        if (text) {
            // Kind 0x6 counts two-byte characters, and a NUL there needs both bytes to be zero: 00
            // 41 is an ordinary letter.
            std::uint64_t unit = kind == 0x6 ? 2 : 1;
            if (count > (objectsEnd_ - start) / unit) return false;
            for (std::uint64_t i = 0; i < count; ++i) {
                bool zero = bytes_[start + i * unit] == 0 && (unit == 1 || bytes_[start + i * unit + 1] == 0);
                if (zero) return false;
            }
            return true;
        }
        firstRef = start;
        // A dictionary of 3 entries stores 3 key references and then 3 value references, so 6 are
        // followed.
        refs = kind == 0xD ? count * 2 : count;
        return refs <= (objectsEnd_ - firstRef) / refSize_;
    }

    std::span<const unsigned char> bytes_;
    std::size_t maxKeys_;
    std::uint64_t offsetSize_ = 0, refSize_ = 0, objects_ = 0, top_ = 0, table_ = 0, objectsEnd_ = 0;
    // All three tables are indexed by object number; count_ and depth_ mean something only where
    // state_ is 2.
    std::vector<std::uint8_t> state_;
    std::vector<std::uint32_t> count_;
    std::vector<std::uint16_t> depth_;
};

// at must not be greater than text.size(), or the unsigned subtraction wraps. Callers pass 0 or a
// position returned by find.
bool startsWith(std::string_view text, std::size_t at, std::string_view prefix) {
    return text.size() - at >= prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

// Counts elements, container nesting and each dictionary's keys from the tags
// alone; it may over-count in odd files, never under-count.
bool xmlWithinLimits(std::string_view xml, std::string* why, std::size_t maxKeys) {
    // Counts opening tags of values; closing tags, keys, declarations and the plist element itself
    // are left out.
    std::size_t nodes = 0;
    int depth = 0;
    // The keys seen in each open container (arrays count none), innermost last.
    std::vector<std::size_t> keys;
    for (std::size_t i = xml.find('<'); i != std::string_view::npos; i = xml.find('<', i + 1)) {
        // Comments and CDATA sections are jumped over whole, so that tags quoted inside them are
        // not counted.
        if (startsWith(xml, i, "<!--")) {
            i = xml.find("-->", i);
            if (i == std::string_view::npos) break;
            continue;
        }
        if (startsWith(xml, i, "<![CDATA[")) {
            i = xml.find("]]>", i);
            if (i == std::string_view::npos) break;
            continue;
        }
        if (startsWith(xml, i, "</")) {
            // depth and keys grow and shrink together, so testing depth also protects pop_back
            // from an empty vector when a closing tag has no partner.
            if ((startsWith(xml, i, "</array") || startsWith(xml, i, "</dict")) && depth > 0) {
                --depth;
                keys.pop_back();
            }
            continue;
        }
        if (startsWith(xml, i, "<key")) {
            if (!keys.empty() && ++keys.back() > maxKeys) {
                if (why) *why = "a dictionary holds too many keys";
                return false;
            }
            continue;
        }
        if (startsWith(xml, i, "<?") || startsWith(xml, i, "<!") || startsWith(xml, i, "<plist")) continue;
        std::size_t close = xml.find('>', i);
        // A tag such as <dict/> has no closing tag to undo a level, so it counts as a value but
        // opens nothing.
        bool selfClosing = close != std::string_view::npos && close > i && xml[close - 1] == '/';
        if (++nodes > Plist::kMaxNodes) {
            if (why) *why = "expands to too many values";
            return false;
        }
        if ((startsWith(xml, i, "<array") || startsWith(xml, i, "<dict")) && !selfClosing) {
            if (++depth > Plist::kMaxDepth) {
                if (why) *why = "nested too deep";
                return false;
            }
            keys.push_back(0);
        }
        if (close == std::string_view::npos) break;
        // The search goes on behind the tag's closing bracket, so a '<' within the tag is not
        // taken for another element.
        i = close;
    }
    return true;
}

// Null when the node (or something inside it) cannot be represented.
Ref* convert(plist_t node, int depth, const std::string& origin) {
    // The root is at depth 0, so a value inside kMaxDepth nested containers is still accepted.
    if (depth > Plist::kMaxDepth) {
        platform::logf(platform::LogLevel::Warn, kTag, "%s: nested deeper than %d levels", origin.c_str(),
                       Plist::kMaxDepth);
        return nullptr;
    }
    switch (plist_get_node_type(node)) {
        case PLIST_DICT: {
            plist_dict_iter iter = nullptr;
            plist_dict_new_iter(node, &iter);
            if (!iter) return nullptr;
            // Gathered first, a repeated key keeping its first place and its
            // last value, so the dictionary grows without a search per key.
            std::vector<std::pair<std::string, Ref*>> entries;
            // Maps each key to its index in entries. Keys a, b, a with values 1, 2, 3 end up as a
            // = 3, b = 2, in that order.
            std::unordered_map<std::string, std::size_t> placeOf;
            bool ok = true;
            for (;;) {
                char* rawKey = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, iter, &rawKey, &value);
                // Owned from here on, so the key is freed on every way out of this pass, the
                // breaks included.
                CString key(rawKey);
                // A null value is how the iteration signals its end.
                if (!value) break;
                Ref* converted = convert(value, depth + 1, origin);
                if (!converted) {
                    ok = false;
                    break;
                }
                std::string text = key ? key.get() : "";
                auto [place, added] = placeOf.try_emplace(text, entries.size());
                // try_emplace has copied the text into the map, so it can be moved from here; the
                // index stored there is the slot this line fills.
                if (added) entries.emplace_back(std::move(text), converted);
                else entries[place->second].second = converted;
            }
            // The iterator is a separate allocation, released before the test of ok so that the
            // failing path frees it too.
            std::free(iter);
            if (!ok) return nullptr;
            Dictionary* dict = Dictionary::create();
            for (auto& [key, value] : entries) dict->appendObject(value, std::move(key));
            return dict;
        }
        case PLIST_ARRAY: {
            Array* array = Array::create();
            std::uint32_t count = plist_array_get_size(node);
            for (std::uint32_t i = 0; i < count; ++i) {
                plist_t item = plist_array_get_item(node, i);
                Ref* converted = item ? convert(item, depth + 1, origin) : nullptr;
                // One bad item gives up the whole array; leaving it out would shift the later
                // items to lower indexes.
                if (!converted) return nullptr;
                array->addObject(converted);
            }
            return array;
        }
        case PLIST_STRING: {
            std::uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            return String::create(text ? std::string_view(text, length) : std::string_view());
        }
        case PLIST_BOOLEAN: {
            std::uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return String::create(value ? "1" : "0");
        }
        case PLIST_UINT: {
            // Negative integers arrive in two's complement; values above
            // INT64_MAX cannot be told apart from them and read as negative.
            std::uint64_t value = 0;
            plist_get_uint_val(node, &value);
            // The cast brings the sign back: a value with all 64 bits set becomes "-1".
            return String::create(std::to_string(static_cast<std::int64_t>(value)));
        }
        case PLIST_UID: {
            std::uint64_t value = 0;
            plist_get_uid_val(node, &value);
            return String::create(std::to_string(value));
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return String::create(realText(value));
        }
        case PLIST_DATE: {
            std::int32_t seconds = 0, micros = 0;
            plist_get_date_val(node, &seconds, &micros);
            // The fraction in micros is dropped, as the text has whole seconds only.
            return String::create(dateText(seconds));
        }
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* data = plist_get_data_ptr(node, &length);
            return String::create(data ? base64(reinterpret_cast<const unsigned char*>(data), length) : "");
        }
        default:
            platform::logf(platform::LogLevel::Warn, kTag, "%s: value of an unknown kind", origin.c_str());
            return nullptr;
    }
}

// The checks run from cheapest to dearest, and the limits must be tested before plist_from_memory,
// which builds the full tree in one call. origin only labels the warnings.
Ref* parse(std::span<const unsigned char> bytes, const std::string& origin) {
    if (bytes.empty()) {
        platform::logf(platform::LogLevel::Warn, kTag, "%s: empty plist", origin.c_str());
        return nullptr;
    }
    if (bytes.size() > FileUtils::kMaxFileSize) {
        platform::logf(platform::LogLevel::Warn, kTag, "%s: %zu bytes is above the limit", origin.c_str(),
                       bytes.size());
        return nullptr;
    }
    std::string why;
    if (!Plist::isWithinLimits(bytes, &why)) {
        platform::logf(platform::LogLevel::Warn, kTag, "%s: refused: %s", origin.c_str(), why.c_str());
        return nullptr;
    }
    plist_t raw = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), &raw);
    // The call's status is not used: raw stays null when nothing could be read, and that is what
    // the next test looks for.
    PlistPtr root(raw);
    if (!root) {
        platform::logf(platform::LogLevel::Warn, kTag, "%s: not a readable plist", origin.c_str());
        return nullptr;
    }
    return convert(root.get(), 0, origin);
}

// A null root passes through without another warning. Only a document that parsed but has the
// other kind of root is reported here, for instance an array read through dictionaryFromFile.
template <class T>
T* rootOfKind(Ref* root, const std::string& origin, const char* kind) {
    if (!root) return nullptr;
    auto* typed = dynamic_cast<T*>(root);
    if (!typed) platform::logf(platform::LogLevel::Warn, kTag, "%s: the root is not %s", origin.c_str(), kind);
    return typed;
}

// Warnings from parse carry the resolved path, while the one about a wrong root carries the path
// the caller gave. A file that yields no bytes is reported by parse as an empty plist.
Ref* fromFile(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    std::string full = files->fullPathForFilename(path);
    if (full.empty()) return nullptr;  // the miss is logged by the lookup
    std::vector<unsigned char> bytes = files->getDataFromFile(full);
    return parse(bytes, full);
}

}  // namespace

// Anything without the eight-byte binary signature, shorter input included, goes to the tag scan.
// why may be null and is written only on refusal.
bool Plist::isWithinLimits(std::span<const unsigned char> bytes, std::string* why, std::size_t maxKeys) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (startsWith(text, 0, "bplist00")) return BinaryShape(bytes, maxKeys).check(why);
    return xmlWithinLimits(text, why, maxKeys);
}

Ref* Plist::objectFromData(std::span<const unsigned char> bytes, const std::string& origin) {
    return parse(bytes, origin);
}

// There is no file name to report, so the warnings use the word "data" as the origin.
Dictionary* Plist::dictionaryFromData(std::span<const unsigned char> bytes) {
    return rootOfKind<Dictionary>(parse(bytes, "data"), "data", "a dictionary");
}

Array* Plist::arrayFromData(std::span<const unsigned char> bytes) {
    return rootOfKind<Array>(parse(bytes, "data"), "data", "an array");
}

Dictionary* Plist::dictionaryFromFile(const std::string& path) {
    return rootOfKind<Dictionary>(fromFile(path), path, "a dictionary");
}

Array* Plist::arrayFromFile(const std::string& path) { return rootOfKind<Array>(fromFile(path), path, "an array"); }

}  // namespace engine
