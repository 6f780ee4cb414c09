// Encode and decode of a realistic get-match reply: the match table with a
// 64 x 64 height grid and a 64 x 64 terrain grid as nested typed arrays, the
// round state, a round log of 200 steps, chat, and a list of 50 matches.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "net/realtime/GpOperation.h"
#include "net/realtime/Hashtable.h"
#include "net/realtime/KeyObject.h"
#include "net/realtime/ValueObject.h"

namespace {

using RT::Hashtable;
using RT::JString;
using RT::Object;

// Measures writing one large parameter table to bytes and reading it back. The short helpers wrap
// keys, numbers, text and nested tables so that reply can assemble the message from the innermost
// tables outwards. BM_EncodeReply serializes that table again and again, while BM_DecodeReply
// serializes it once and then parses the same bytes repeatedly. The contents are computed from
// loop counters alone, so both work on the same message in every run.
RT::KeyObject<int> k(int key) { return RT::KeyObject<int>(key); }
RT::ValueObject<int> v(int value) { return RT::ValueObject<int>(value); }
RT::ValueObject<JString> text(const std::string& s) { return RT::ValueObject<JString>(JString(s)); }
RT::ValueObject<Hashtable> t(const Hashtable& table) { return RT::ValueObject<Hashtable>(table); }

// Cell values stay within 0 to 4 and neighbours in the flat array differ: seed 1 gives 1, 3, 0, 2,
// 4 and repeats, seed 2 gives 2, 4, 1, 3, 0. The product of the two sizes has to match the 4,096
// cells, because fromElements gets only a bare pointer to them.
Object grid(int seed) {
    std::vector<int> cells(64 * 64);
    for (int i = 0; i < 64 * 64; ++i) cells[i] = (i * 7 + seed) % 5;
    const short sizes[2] = {64, 64};
    return Object::fromElements(RT::TypeCode::INTEGER, 2, sizes, cells.data());
}

// Each inner table is filled completely before t wraps it and it goes into its parent; keep that
// order when adding fields.
Hashtable reply() {
    Hashtable formations;
    for (int f = 0; f < 6; ++f) {
        Hashtable units;
        for (int u = 0; u < 3; ++u) {
            Hashtable unit;
            unit.put(k(1), v(f * 10 + u));
            unit.put(k(2), v(100 - u));
            unit.put(k(3), text("Legionary of the " + std::to_string(f + 1) + "th"));
            unit.put(k(4), RT::ValueObject<float>(0.75f));
            units.put(k(u), t(unit));
        }
        Hashtable formation;
        formation.put(k(1), v(f));
        formation.put(k(2), v(f * 3));
        formation.put(k(3), v(f * 5 % 64));
        formation.put(k(4), v(f % 4));
        formation.put(k(5), t(units));
        formations.put(k(f), t(formation));
    }
    Hashtable log;
    for (int s = 0; s < 200; ++s) {
        Hashtable result;
        // The two keys are neighbours modulo 18 and so never collide: step 17 writes keys 17 and
        // 0. Each result therefore has two entries.
        result.put(k(s % 18), v(-s));
        result.put(k((s + 1) % 18), v(s));
        Hashtable step;
        step.put(k(1), v(s % 7));
        step.put(k(2), v(s % 18));
        step.put(k(3), v(s % 64));
        step.put(k(4), v((s * 3) % 64));
        step.put(k(5), v(s * 2));
        step.put(k(31), t(result));
        log.put(k(s), t(step));
    }
    Hashtable chat;
    for (int c = 0; c < 10; ++c) {
        Hashtable entry;
        entry.put(k(2), v(1700000000 + c));
        // The escaped bytes are the UTF-8 form of é, so the chat text is not pure ASCII.
        entry.put(k(3), text("good game, see you on the ridge \xC3\xA9"));
        entry.put(k(4), v(c % 2));
        chat.put(k(c), t(entry));
    }
    Hashtable match;
    match.put(k(1), text("Thornvale Crossing"));
    match.put(k(2), v(64));
    match.put(k(3), v(64));
    match.put(k(4), grid(1));
    match.put(k(5), grid(2));
    match.put(k(7), v(12));
    match.put(k(8), v(987654));
    match.put(k(9), t(formations));
    match.put(k(10), v(3));
    match.put(k(11), t(chat));
    match.put(k(13), t(log));

    Hashtable matches;
    for (int m = 0; m < 50; ++m) {
        Hashtable entry;
        entry.put(k(1), v(1000 + m));
        entry.put(k(2), text("Commander " + std::to_string(m)));
        entry.put(k(3), v(m % 13));
        entry.put(k(4), v(m % 9));
        entry.put(k(5), v(m % 3));
        entry.put(k(6), v(86400 - m * 60));
        entry.put(k(7), RT::ValueObject<bool>(m % 2 == 0));
        matches.put(k(m), t(entry));
    }
    Hashtable parameters;
    // The outermost keys are bytes, unlike the int keys of the tables nested below.
    parameters.put(RT::KeyObject<RT::nByte>(103), t(match));
    parameters.put(RT::KeyObject<RT::nByte>(104), t(matches));
    parameters.put(RT::KeyObject<RT::nByte>(90), v(42));
    return parameters;
}

void BM_EncodeReply(benchmark::State& state) {
    const Hashtable parameters = reply();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A fresh operation for each pass keeps its output to one message, so its construction and
        // destruction are part of the time. The byte total relies on every pass writing the same
        // size, as only the last one is kept.
        RT::GpOperation op;
        if (!op.serializeParameters(parameters, false)) state.SkipWithError("write failed");
        bytes = op.getOutput().size();
        benchmark::DoNotOptimize(op.getOutput().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["message_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeReply);

void BM_DecodeReply(benchmark::State& state) {
    RT::GpOperation writer;
    writer.serializeParameters(reply(), false);
    // The bytes are prepared outside the loop and must outlive each operation that reads them
    // through the pointer given to setInput.
    const std::vector<RT::nByte> message = writer.getOutput();
    for (auto _ : state) {
        RT::GpOperation op;
        op.setInput(message.data(), message.size());
        // A new table each pass means the time covers building the decoded values and freeing them
        // again.
        Hashtable out;
        if (!op.deserializeParameters(out)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
    state.counters["message_bytes"] = static_cast<double>(message.size());
}
BENCHMARK(BM_DecodeReply);

}  // namespace
