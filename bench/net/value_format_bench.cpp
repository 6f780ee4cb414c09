// The binary value format against msgpack-c, side by side on one logical
// reply: two 64 x 64 int grids, 50 match rows (int-keyed tables with six ints
// and two strings) and a round log of 200 steps (int-keyed tables of 8 ints).
// Each iteration runs both libraries once, in alternating order, and the
// counters give each one's mean time and the ratio ours / msgpack-c. The
// decode counters also give our heap allocations per decoded reply.
#include <benchmark/benchmark.h>
#include <msgpack.h>

#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "net/realtime/GpOperation.h"
#include "net/realtime/Hashtable.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"

namespace {
// Times two ways of encoding and decoding one logical reply. Both sides take their numbers from
// the same small formulas, so a change to the reply's shape must be made in ourReply and in
// msgpackEncode alike. The replies are built before the timed loop. Inside it, each library runs
// in its own lambda, which adds its clock interval to a running sum, and report turns the sums
// into means. The replaced operator new feeds two global counters, which the decode benchmark
// reads before and after each of our decodes.
std::size_t gAllocations = 0;
std::size_t gAllocatedBytes = 0;
// Out of line, so the compiler does not pair a visible new with free.
[[gnu::noinline]] void release(void* p) noexcept { std::free(p); }
}  // namespace

// Counts every allocation of this process through operator new; msgpack-c
// allocates with malloc and is not counted.
void* operator new(std::size_t size) {
    ++gAllocations;
    gAllocatedBytes += size;
    // malloc(0) may return null, which would look like exhausted memory here, so a request for
    // nothing becomes one byte. The byte counter still adds the size asked for, here 0.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Forwarding to the single-object form keeps an array allocation counted exactly once.
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
// The memory came from malloc, so the size is not needed to give it back. The sized forms are
// replaced too, so that they end in free like the others.
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace {

using RT::Hashtable;
using RT::JString;
using RT::Object;
using Clock = std::chrono::steady_clock;

constexpr int kGrid = 64;
constexpr int kRows = 50;
constexpr int kSteps = 200;
constexpr int kStepInts = 8;

// Gives 0 to 4: with seed 1 the first cells are 1, 3 and 0. Values this small take one byte each
// in msgpack.
int cell(int seed, int i) { return (i * 7 + seed) % 5; }
// Runs from 1000 (row 0, field 1) to 6049 (row 49, field 6), so in msgpack each of these takes
// three bytes: a type byte and 16 bits.
int rowInt(int m, int k) { return 1000 * k + m; }
int stepInt(int s, int k) { return s * 3 + k * 17; }
std::string rowName(int m) { return "Commander " + std::to_string(m); }
// The number runs from 1 to 9, so the text repeats every nine rows: rows 0, 9 and 18 share one.
std::string rowDivision(int m) { return "Division of the " + std::to_string(m % 9 + 1) + "th ridge"; }

RT::KeyObject<int> k(int key) { return RT::KeyObject<int>(key); }

Object grid(int seed) {
    std::vector<int> cells(kGrid * kGrid);
    for (int i = 0; i < kGrid * kGrid; ++i) cells[static_cast<std::size_t>(i)] = cell(seed, i);
    // The constants fit a short, which is why the braces accept them without a cast; a grid side
    // above 32767 would not compile.
    const short sizes[2] = {kGrid, kGrid};
    return Object::fromElements(RT::TypeCode::INTEGER, 2, sizes, cells.data());
}

// Byte key 103 leads to the match table, with the grids under 4 and 5 and the log under 13; byte
// key 104 leads to the rows. msgpackEncode repeats these keys and counts by hand.
Hashtable ourReply() {
    Hashtable log;
    for (int s = 0; s < kSteps; ++s) {
        Hashtable step;
        for (int i = 1; i <= kStepInts; ++i) step.put(k(i), RT::ValueObject<int>(stepInt(s, i)));
        log.put(k(s), RT::ValueObject<Hashtable>(std::move(step)));
    }
    Hashtable match;
    match.put(k(4), grid(1));
    match.put(k(5), grid(2));
    match.put(k(13), RT::ValueObject<Hashtable>(std::move(log)));

    Hashtable matches;
    for (int m = 0; m < kRows; ++m) {
        Hashtable row;
        for (int i = 1; i <= 6; ++i) row.put(k(i), RT::ValueObject<int>(rowInt(m, i)));
        row.put(k(7), RT::ValueObject<JString>(JString(rowName(m))));
        row.put(k(8), RT::ValueObject<JString>(JString(rowDivision(m))));
        matches.put(k(m), RT::ValueObject<Hashtable>(std::move(row)));
    }
    Hashtable parameters;
    parameters.put(RT::KeyObject<RT::nByte>(103), RT::ValueObject<Hashtable>(std::move(match)));
    parameters.put(RT::KeyObject<RT::nByte>(104), RT::ValueObject<Hashtable>(std::move(matches)));
    return parameters;
}

// A failed write comes back as an empty vector, which the encode benchmark recognises by its size
// of 0. The GpOperation is made anew in each call, so its set-up is part of the measured time.
std::vector<RT::nByte> ourEncode(const Hashtable& parameters) {
    RT::GpOperation op;
    if (!op.serializeParameters(parameters, false)) return {};
    return op.takeOutput();
}

bool ourDecode(const std::vector<RT::nByte>& bytes, Hashtable& out) {
    RT::GpOperation op;
    op.setInput(bytes.data(), bytes.size());
    return op.deserializeParameters(out);
}

// The same reply in msgpack: maps with int keys, each grid an array of 64
// rows of 64 ints.
void packString(msgpack_packer& pk, const std::string& s) {
    msgpack_pack_str(&pk, s.size());
    msgpack_pack_str_body(&pk, s.data(), s.size());
}

// Holds the grids and strings ready before timing starts; the remaining ints are computed while
// packing.
struct ThirdPartyReply {
    std::vector<int> grids[2];
    std::vector<std::string> names, divisions;
};

ThirdPartyReply thirdPartyReply() {
    ThirdPartyReply r;
    // Seeds g + 1 give 1 and 2, the same as the two grid calls in ourReply.
    for (int g = 0; g < 2; ++g)
        for (int i = 0; i < kGrid * kGrid; ++i) r.grids[g].push_back(cell(g + 1, i));
    for (int m = 0; m < kRows; ++m) {
        r.names.push_back(rowName(m));
        r.divisions.push_back(rowDivision(m));
    }
    return r;
}

// msgpack writes each map's or array's count ahead of its contents, and the packer does not check
// it. Every count here must therefore equal the number of pairs or items packed after it, or the
// decoder takes the following bytes for something else.
void msgpackEncode(const ThirdPartyReply& r, msgpack_sbuffer& buffer) {
    msgpack_packer pk;
    msgpack_packer_init(&pk, &buffer, msgpack_sbuffer_write);
    msgpack_pack_map(&pk, 2);
    msgpack_pack_int(&pk, 103);
    // Three pairs: the two grids, packed under 4 + g, and the log under 13.
    msgpack_pack_map(&pk, 3);
    for (int g = 0; g < 2; ++g) {
        msgpack_pack_int(&pk, 4 + g);
        msgpack_pack_array(&pk, kGrid);
        for (int x = 0; x < kGrid; ++x) {
            msgpack_pack_array(&pk, kGrid);
            for (int y = 0; y < kGrid; ++y) msgpack_pack_int(&pk, r.grids[g][static_cast<std::size_t>(x * kGrid + y)]);
        }
    }
    msgpack_pack_int(&pk, 13);
    msgpack_pack_map(&pk, kSteps);
    for (int s = 0; s < kSteps; ++s) {
        msgpack_pack_int(&pk, s);
        msgpack_pack_map(&pk, kStepInts);
        for (int i = 1; i <= kStepInts; ++i) {
            msgpack_pack_int(&pk, i);
            msgpack_pack_int(&pk, stepInt(s, i));
        }
    }
    msgpack_pack_int(&pk, 104);
    msgpack_pack_map(&pk, kRows);
    for (int m = 0; m < kRows; ++m) {
        msgpack_pack_int(&pk, m);
        // Eight pairs: six ints and two strings.
        msgpack_pack_map(&pk, 8);
        for (int i = 1; i <= 6; ++i) {
            msgpack_pack_int(&pk, i);
            msgpack_pack_int(&pk, rowInt(m, i));
        }
        msgpack_pack_int(&pk, 7);
        packString(pk, r.names[static_cast<std::size_t>(m)]);
        msgpack_pack_int(&pk, 8);
        packString(pk, r.divisions[static_cast<std::size_t>(m)]);
    }
}

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Takes sums over all iterations. The ratio is one of totals, not a mean of ratios: 300 against
// 200 microseconds gives 1.5, and below 1 ours is the faster.
void report(benchmark::State& state, double ours, double theirs) {
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_us"] = ours / n;
    state.counters["msgpack_us"] = theirs / n;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

// glibc gives the top of the heap back to the system as soon as a free
// leaves more than 128 KiB there, and every reply here is larger: each
// iteration would fault its pages in again, whichever library it times.
// Keeping the heap makes both libraries' times their own.
const bool kHeapKept = [] {
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    // The value itself is not used. Initialising a namespace-scope constant runs the lambda during
    // start-up, before the benchmarks.
    return true;
}();

void BM_EncodeSideBySide(benchmark::State& state) {
    const Hashtable parameters = ourReply();
    const ThirdPartyReply third = thirdPartyReply();
    double ours = 0, theirs = 0;
    std::size_t ourBytes = 0, theirBytes = 0;
    // Flipped after every iteration, so that neither library keeps the advantage or the cost of
    // running second on warm caches.
    bool oursFirst = true;
    for (auto _ : state) {
        const auto runOurs = [&] {
            const auto t0 = Clock::now();
            std::vector<RT::nByte> bytes = ourEncode(parameters);
            // Makes the result count as used, so the compiler cannot drop the encoding.
            benchmark::DoNotOptimize(bytes.data());
            const auto t1 = Clock::now();
            ours += micros(t1 - t0);
            ourBytes = bytes.size();
        };
        const auto runTheirs = [&] {
            const auto t0 = Clock::now();
            msgpack_sbuffer buffer;
            msgpack_sbuffer_init(&buffer);
            msgpackEncode(third, buffer);
            benchmark::DoNotOptimize(buffer.data);
            theirBytes = buffer.size;
            msgpack_sbuffer_destroy(&buffer);
            theirs += micros(Clock::now() - t0);
        };
        if (oursFirst) runOurs(), runTheirs();
        else runTheirs(), runOurs();
        oursFirst = !oursFirst;
    }
    if (ourBytes == 0) state.SkipWithError("our write failed");
    report(state, ours, theirs);
    state.counters["our_bytes"] = static_cast<double>(ourBytes);
    state.counters["msgpack_bytes"] = static_cast<double>(theirBytes);
}
// The time the benchmark library prints covers both encoders together; the comparison is in the
// counters.
BENCHMARK(BM_EncodeSideBySide)->Unit(benchmark::kMicrosecond);

void BM_DecodeSideBySide(benchmark::State& state) {
    const Hashtable original = ourReply();
    const std::vector<RT::nByte> ourBytes = ourEncode(original);
    msgpack_sbuffer packed;
    msgpack_sbuffer_init(&packed);
    msgpackEncode(thirdPartyReply(), packed);
    {
        // Checks once, before any timing, that our bytes read back equal to the source. The block
        // frees this copy before the loop begins.
        Hashtable back;
        if (!ourDecode(ourBytes, back) || !(back == original)) {
            state.SkipWithError("our decode differs from the original");
            // msgpack_sbuffer is a C struct without a destructor, so every way out of the function
            // has to release it.
            msgpack_sbuffer_destroy(&packed);
            return;
        }
    }
    double ours = 0, theirs = 0;
    std::size_t allocations = 0, allocatedBytes = 0;
    bool oursFirst = true, theirsOk = true;
    for (auto _ : state) {
        const auto runOurs = [&] {
            const std::size_t count = gAllocations, bytes = gAllocatedBytes;
            const auto t0 = Clock::now();
            {
                // The inner block ends before the clock is read, so freeing the decoded table is
                // timed, just as msgpack_unpacked_destroy is on the other side.
                Hashtable out;
                if (!ourDecode(ourBytes, out)) state.SkipWithError("our decode failed");
                benchmark::DoNotOptimize(out);
            }
            ours += micros(Clock::now() - t0);
            allocations += gAllocations - count;
            allocatedBytes += gAllocatedBytes - bytes;
        };
        const auto runTheirs = [&] {
            const auto t0 = Clock::now();
            msgpack_unpacked result;
            msgpack_unpacked_init(&result);
            std::size_t offset = 0;
            // The type is tested before the map size because via is a union, whose map member
            // means something only for a map. With &= one failure sticks, and it is reported after
            // the loop.
            theirsOk &= msgpack_unpack_next(&result, packed.data, packed.size, &offset) == MSGPACK_UNPACK_SUCCESS &&
                        result.data.type == MSGPACK_OBJECT_MAP && result.data.via.map.size == 2;
            benchmark::DoNotOptimize(result.data);
            msgpack_unpacked_destroy(&result);
            theirs += micros(Clock::now() - t0);
        };
        if (oursFirst) runOurs(), runTheirs();
        else runTheirs(), runOurs();
        oursFirst = !oursFirst;
    }
    if (!theirsOk) state.SkipWithError("msgpack-c decode failed");
    report(state, ours, theirs);
    const double n = static_cast<double>(state.iterations());
    state.counters["allocs_per_decode"] = static_cast<double>(allocations) / n;
    state.counters["alloc_bytes_per_decode"] = static_cast<double>(allocatedBytes) / n;
    msgpack_sbuffer_destroy(&packed);
}
BENCHMARK(BM_DecodeSideBySide)->Unit(benchmark::kMicrosecond);

}  // namespace
