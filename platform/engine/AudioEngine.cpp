/*
 * Models a sound player as state plus a log of calls. Playback methods add a line to calls_ and
 * then, where needed, change the music fields or the effects_ map; the volume setters log the
 * value after limiting it. Effect durations come from three places in turn: the value set by hand,
 * the value kept from an earlier read, and the file's header. All of this lives in one shared
 * instance, so state carries over between uses until reset().
 */
#include "AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>

#include "FileUtils.h"

namespace engine {
namespace {

// Reads a little-endian number byte by byte, whatever the host's byte order or the pointer's
// alignment. The bytes 44 AC 00 00 (hex) give 44100. The caller must make sure that four bytes are
// there.
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

std::uint64_t le64(const unsigned char* p) { return le32(p) | (std::uint64_t{le32(p + 4)} << 32); }

// Seconds of PCM data in a RIFF WAVE file, or -1.
float wavDuration(std::span<const unsigned char> b) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return -1;
    std::uint32_t byteRate = 0;
    // Chunks start after the 12-byte RIFF header; each has a 4-byte name, a 4-byte size and then
    // its body.
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        std::uint32_t size = le32(b.data() + at + 4);
        const unsigned char* body = b.data() + at + 8;
        // The byte rate sits 8 bytes into the format chunk. It has to be found before the data
        // chunk, or the result is -1.
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16 && at + 8 + 16 <= b.size())
            byteRate = le32(body + 8);
        // With a size of 176400 and 88200 bytes per second this gives 2 s.
        if (std::memcmp(b.data() + at, "data", 4) == 0)
            return byteRate > 0 ? static_cast<float>(static_cast<double>(size) / byteRate) : -1;
        // A chunk larger than the whole file ends the walk, which also keeps the next sum from
        // overflowing.
        if (size > b.size()) return -1;
        // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
        at += 8 + static_cast<std::size_t>(size) + (size & 1);
    }
    return -1;
}

// Seconds of an Ogg Vorbis file: the last page's granule position over the
// sample rate of the identification header; -1 when either is missing.
float oggDuration(std::span<const unsigned char> b) {
    // The minimum of 28 bytes covers the read of b[26] and keeps b.size() - 14 below from
    // wrapping.
    if (b.size() < 28 || std::memcmp(b.data(), "OggS", 4) != 0) return -1;
    // Byte 26 counts the entries of the segment table that starts at 27; the first packet follows
    // it. One segment puts the packet at 28.
    std::size_t segments = b[26];
    std::size_t packet = 27 + segments;
    if (packet + 16 > b.size() || b[packet] != 1 || std::memcmp(b.data() + packet + 1, "vorbis", 6) != 0) return -1;
    std::uint32_t rate = le32(b.data() + packet + 12);
    if (rate == 0) return -1;
    // Walks back from the last place where the page mark and its 8-byte granule position, 14 bytes
    // in all, still fit. A granule of 88200 at 44100 Hz gives 2 s.
    for (std::size_t at = b.size() - 14; at > 0; --at) {
        if (std::memcmp(b.data() + at, "OggS", 4) != 0) continue;
        std::uint64_t granule = le64(b.data() + at + 6);
        // All bits set means that no packet ends on this page, so it has no position.
        if (granule == ~std::uint64_t{0}) return -1;
        return static_cast<float>(static_cast<double>(granule) / rate);
    }
    return -1;
}

std::string flag(bool value) { return value ? "1" : "0"; }

}  // namespace

AudioEngine* AudioEngine::sharedEngine() {
    static AudioEngine* engine = new AudioEngine();  // lives as long as the process
    return engine;
}

void AudioEngine::record(std::string line) { calls_.push_back(std::move(line)); }

// Searching backwards from position 0 can match only at the start of a line. An empty prefix
// counts every call.
std::size_t AudioEngine::countCalls(const std::string& prefix) const {
    return static_cast<std::size_t>(
        std::count_if(calls_.begin(), calls_.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

// --- music ---

void AudioEngine::preloadBackgroundMusic(const std::string& path) { record("preloadBackgroundMusic " + path); }

void AudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    record("playBackgroundMusic " + path + " loop=" + flag(loop));
    music_ = path;
    musicLoop_ = loop;
    musicPaused_ = false;
}

void AudioEngine::stopBackgroundMusic(bool releaseData) {
    record("stopBackgroundMusic release=" + flag(releaseData));
    // An empty path is what marks "no track" for the state queries.
    music_.clear();
    musicPaused_ = false;
}

void AudioEngine::pauseBackgroundMusic() {
    record("pauseBackgroundMusic");
    // Without a track the call is logged but leaves no pause behind.
    if (!music_.empty()) musicPaused_ = true;
}

void AudioEngine::resumeBackgroundMusic() {
    record("resumeBackgroundMusic");
    musicPaused_ = false;
}

void AudioEngine::rewindBackgroundMusic() { record("rewindBackgroundMusic"); }

void AudioEngine::setBackgroundMusicVolume(float volume) {
    // std::clamp would let NaN through, so any non-finite volume, infinity included, becomes 0.
    musicVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    record("setBackgroundMusicVolume " + std::to_string(musicVolume_));
}

// --- effects ---

void AudioEngine::setEffectsVolume(float volume) {
    effectsVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    record("setEffectsVolume " + std::to_string(effectsVolume_));
}

unsigned AudioEngine::playEffect(const std::string& path, bool loop) {
    // Ids are not reused after a stop; only reset() starts again from 1.
    unsigned id = nextEffectId_++;
    record("playEffect " + path + " loop=" + flag(loop));
    effects_[id] = {path, loop, false};
    loaded_.insert(path);
    return id;
}

void AudioEngine::pauseEffect(unsigned id) {
    record("pauseEffect " + std::to_string(id));
    // An unknown or stopped id is logged and otherwise ignored.
    if (auto it = effects_.find(id); it != effects_.end()) it->second.paused = true;
}

void AudioEngine::pauseAllEffects() {
    record("pauseAllEffects");
    for (auto& [id, effect] : effects_) effect.paused = true;
}

void AudioEngine::resumeEffect(unsigned id) {
    record("resumeEffect " + std::to_string(id));
    if (auto it = effects_.find(id); it != effects_.end()) it->second.paused = false;
}

void AudioEngine::resumeAllEffects() {
    record("resumeAllEffects");
    for (auto& [id, effect] : effects_) effect.paused = false;
}

void AudioEngine::stopEffect(unsigned id) {
    record("stopEffect " + std::to_string(id));
    effects_.erase(id);
}

void AudioEngine::stopAllEffects() {
    record("stopAllEffects");
    effects_.clear();
}

void AudioEngine::preloadEffect(const std::string& path) {
    record("preloadEffect " + path);
    loaded_.insert(path);
}

void AudioEngine::unloadEffect(const std::string& path) {
    record("unloadEffect " + path);
    loaded_.erase(path);
    // erase() returns the next entry, since the iterator to the erased one is no longer valid.
    for (auto it = effects_.begin(); it != effects_.end();)
        it = it->second.path == path ? effects_.erase(it) : std::next(it);
}

float AudioEngine::durationOfEffect(const std::string& path) {
    record("durationOfEffect " + path);
    if (auto it = durations_.find(path); it != durations_.end()) return it->second;
    if (auto it = fileDurations_.find(path); it != fileDurations_.end()) return it->second;
    FileUtils* files = FileUtils::getInstance();
    // A missing file is not remembered, so a later call looks for it again.
    if (!files->isFileExist(path)) return -1;
    std::vector<unsigned char> bytes = files->getDataFromFile(path);
    float seconds = wavDuration(bytes);
    if (seconds < 0) seconds = oggDuration(bytes);
    // An unreadable header is remembered as -1 too, so the file isn't parsed on each call.
    fileDurations_[path] = seconds;
    return seconds;
}

void AudioEngine::setEffectDuration(const std::string& path, float seconds) {
    // Forgetting the set value makes durationOfEffect() fall back to the file.
    if (seconds < 0 || !std::isfinite(seconds)) durations_.erase(path);
    else durations_[path] = seconds;
}

void AudioEngine::reset() {
    music_.clear();
    musicLoop_ = musicPaused_ = false;
    musicVolume_ = effectsVolume_ = 1.0f;
    effects_.clear();
    nextEffectId_ = 1;
    loaded_.clear();
    durations_.clear();
    fileDurations_.clear();
    calls_.clear();
}

}  // namespace engine
