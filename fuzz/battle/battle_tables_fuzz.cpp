// The battle's table readers on binary values. The first byte picks the
// reader (modulo 4: the match table, a round state, a round log, or a reply's
// parameter table for the match, turn and status replies); the rest is read
// with the binary value format, one typed value or a parameter table. Every
// reader must finish with records inside their bounds: map sizes 0 to 256
// with grids of that size, commands and steps in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "battle/model/BattleTable.h"
#include "battle/model/MatchReplies.h"
#include "battle/model/MatchTable.h"
#include "battle/model/RoundLog.h"
#include "battle/model/RoundState.h"
#include "engine/Platform.h"
#include "net/realtime/GpOperation.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void checkLog(const RoundLog& log) {
    for (std::size_t i = 1; i < log.commands.size(); ++i) require(log.commands[i - 1].order <= log.commands[i].order);
    for (const ReplayFormationCommand& c : log.commands) {
        for (std::size_t i = 1; i < c.subCommands.size(); ++i)
            require(c.subCommands[i - 1].order <= c.subCommands[i].order);
        for (const ReplayFormationSubCommand& s : c.subCommands) require(s.pathX.size() == s.pathY.size());
    }
}

void checkMatch(const MatchTable& m) {
    require(m.mapWidth >= 0 && m.mapWidth <= MatchTable::kMaxMapSize);
    require(m.mapHeight >= 0 && m.mapHeight <= MatchTable::kMaxMapSize);
    const bool empty = m.mapWidth == 0 || m.mapHeight == 0;
    for (const MapArray* grid : {&m.heightMap, &m.terrainMap, &m.doodadMap}) {
        require(grid->width() == (empty ? 0 : m.mapWidth));
        require(grid->height() == (empty ? 0 : m.mapHeight));
    }
    checkLog(m.roundLog);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::platform::setLogLevel(engine::platform::LogLevel::Error);
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    RT::GpOperation reader;
    reader.setInput(data + 1, size - 1);
    const int mode = data[0] % 4;
    if (mode == 3) {
        RT::Hashtable parameters;
        if (!reader.deserializeParameters(parameters)) return 0;
        checkMatch(MatchTable::readReply(parameters, 42));
        checkLog(TurnReply::read(parameters).roundLog);
        StatusReply::read(parameters);
        return 0;
    }
    RT::Object value;
    if (!reader.deserialize(value)) return 0;
    const RT::Hashtable* table = BattleTable::asTable(&value);
    if (!table) return 0;
    if (mode == 0) checkMatch(MatchTable::read(*table, 42));
    else if (mode == 1) RoundState::read(*table);
    else checkLog(RoundLog::read(*table));
    return 0;
}
