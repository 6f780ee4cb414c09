/*
 * Reads the optional lobby file of a world folder into a WorldLobby. load finds the file and parse
 * checks it line by line, with the lobby line first and the other settings in free order after it.
 * The first fault ends the parse with its line number. present_ is set at the very end of a good
 * parse.
 */
#include "devserver/world/WorldLobby.h"

#include <fstream>
#include <sstream>

#include "devserver/world/WorldText.h"

namespace {

using namespace worldtext;

// One "word int" setting, said once.
bool setting(std::string_view rest, bool& seen, int& out, int minimum) {
    // A repeated setting fails before its number is read, so the first value is not overwritten.
    // With minimum 0 "retract 0" passes, while with minimum 1 "template 0" fails.
    if (seen || !toInt(rest, out) || out < minimum) return false;
    seen = true;
    return true;
}

}  // namespace

bool WorldLobby::parse(std::string_view text, WorldLobby& lobby, std::string* error) {
    // Starts from the defaults, so nothing from an earlier parse remains. After a failure lobby
    // can hold the settings read up to that line.
    lobby = WorldLobby();
    bool haveHeader = false;
    bool haveDelay = false, haveTemplate = false, haveRequests = false, haveMatches = false;

    int lineNumber = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const auto nl = text.find('\n', pos);
        const std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        // The last line has no line break after it, so pos is set past the end to stop the loop.
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNumber;
        const std::string at = "line " + std::to_string(lineNumber) + ": ";
        std::string_view rest = trim(raw);
        if (rest.empty() || rest.front() == '#') continue;
        const std::string_view first = word(rest);

        if (first == "lobby") {
            if (haveHeader || !rest.empty()) return fail(error, at + "one lobby line, with nothing after the word");
            haveHeader = true;
        } else if (!haveHeader) {
            return fail(error, at + "the lobby line comes first");
        } else if (first == "retract") {
            if (!setting(rest, haveDelay, lobby.retractDelay_, 0))
                return fail(error, at + "one retract line, with the delay in seconds (0 or more)");
        } else if (first == "template") {
            if (!setting(rest, haveTemplate, lobby.templateMatch_, 1))
                return fail(error, at + "one template line, with a match id");
        } else if (first == "requests") {
            if (!setting(rest, haveRequests, lobby.firstRequestId_, 1))
                return fail(error, at + "one requests line, with the first new request id");
        } else if (first == "matches") {
            if (!setting(rest, haveMatches, lobby.firstMatchId_, 1))
                return fail(error, at + "one matches line, with the first new match id");
        } else if (first == "facebook") {
            const std::string_view token = word(rest);
            // The token itself serves as the mark that the line was seen, which works because an
            // empty token is refused.
            if (!lobby.facebookToken_.empty() || token.empty() || !rest.empty())
                return fail(error, at + "one facebook line, with the token as one word");
            lobby.facebookToken_ = std::string(token);
        } else if (first == "account") {
            Account a;
            a.email = std::string(word(rest));
            a.password = std::string(word(rest));
            a.commanderName = std::string(word(rest));
            // The words are taken in order, so a missing one leaves the commander name empty and
            // this one test covers all three. A fourth word is refused as well.
            if (a.commanderName.empty() || !rest.empty())
                return fail(error, at + "an account is: account e-mail password commander");
            // E-mail and commander name must each be unique by exact comparison; passwords may
            // repeat.
            for (const Account& other : lobby.accounts_)
                if (other.email == a.email || other.commanderName == a.commanderName)
                    return fail(error, at + "a second account with that e-mail or commander");
            lobby.accounts_.push_back(std::move(a));
        } else {
            return fail(error, at + "expected retract, template, requests, matches, facebook or account, not \"" +
                                   std::string(first) + "\"");
        }
    }
    if (!haveHeader) return fail(error, "no lobby line");
    // Template, requests and matches are required. Without a retract, facebook or account line the
    // defaults stay.
    if (!haveTemplate) return fail(error, "no template line");
    if (!haveRequests || !haveMatches) return fail(error, "no requests or matches line");
    lobby.present_ = true;
    return true;
}

// The object is reset first, so a failed load leaves an empty lobby and not the previous one.
bool WorldLobby::load(const std::string& folder, std::string* error) {
    *this = WorldLobby();
    const std::string path = folder + "/" + kFileName;
    std::ifstream in(path, std::ios::binary);
    // A world without this file is valid: load succeeds and the lobby keeps its defaults.
    if (!in) return true;
    std::ostringstream text;
    text << in.rdbuf();
    // Parsed into a separate object so that a half-read lobby never reaches this one.
    WorldLobby loaded;
    std::string why;
    if (!parse(text.str(), loaded, &why)) return fail(error, path + ": " + why);
    *this = std::move(loaded);
    return true;
}
