#pragma once

#include <map>
#include <string>
#include <string_view>

namespace devserver {

// The server's lines about what it drops or refuses, so that a flood does
// not write a line per datagram: after a quiet second the first drop is
// logged as it stands; later ones are counted by kind and summed up in one
// line at most once a second.
class DropLog {
public:
    static constexpr int kSummaryMs = 1000;

    // kind names what was dropped, in the plural ("datagrams of no
    // session"); detail is the whole line for this one.
    void note(const char* kind, int now, std::string_view detail);
    // Writes the summary line when one is due.
    void flush(int now);

    // Everything noted so far, by kind.
    const std::map<std::string, long>& totals() const { return totals_; }

private:
    std::map<std::string, long> pending_;
    std::map<std::string, long> totals_;
    bool quiet_ = true;
    int lastLine_ = 0;
};

}  // namespace devserver
