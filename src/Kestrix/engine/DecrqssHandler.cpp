/*
 * Collects a settings request that may arrive in several pieces, then answers it from the
 * terminal's current state or with fixed text. hook clears what the previous request left, put
 * gathers bytes, and unhook looks the text up and sends one response.
 */
#include "Kestrix/engine/DecrqssHandler.h"

#include "Kestrix/engine/Terminal.h"

namespace kestrix {

void DecrqssHandler::hook(std::span<const uint8_t>, std::span<const int64_t>, uint8_t) {
    data_.clear();
    overflow_ = false;
}

void DecrqssHandler::put(std::span<const uint8_t> data) {
    if (overflow_ || data_.size() + data.size() > maxRequestLength) {
        // The flag sticks until the next hook, so a later short piece cannot complete a truncated
        // request.
        overflow_ = true;
        return;
    }
    data_.append(data.begin(), data.end());
}

std::pair<int, std::string> DecrqssHandler::answer(const Terminal& terminal,
                                                   std::string_view request) {
    const Buffer& b = terminal.buffer();
    if (request == "\"q") { // DECSCA
        return {1, "\"q"};
    }
    if (request == "\"p") { // DECSCL
        return {1, "65;1\"p"};
    }
    if (request == "r") { // DECSTBM
        // Stored rows count from 0 and the reply from 1: rows 0 and 23 become "1;24r".
        return {1, std::to_string(b.scrollTop() + 1) + ";" + std::to_string(b.scrollBottom() + 1) +
                       "r"};
    }
    if (request == "m") { // SGR
        return {1, terminal.curAttr.toSgr()};
    }
    if (request == "s") { // DECSLRM
        return {1, std::to_string(b.marginLeft() + 1) + ";" + std::to_string(b.marginRight() + 1) +
                       "s"};
    }
    if (request == " q") { // DECSCUSR
        return {1, "2 q"};
    }
    return {0, ""};
}

void DecrqssHandler::unhook() {
    const bool ascii =
        std::all_of(data_.begin(), data_.end(), [](char c) { return (c & 0x80) == 0; });
    // Overlong or non-ASCII requests skip the lookup and get status 0, yet still receive a
    // response.
    const auto [status, payload] =
        overflow_ || !ascii ? std::pair<int, std::string>{0, ""} : answer(terminal_, data_);
    if (status == 0) {
        terminal_.log("Unknown DCS + " + data_);
    }
    terminal_.sendResponse(std::string(terminal_.dcsIntroducer()) + std::to_string(status) + "$r" +
                           payload + std::string(terminal_.stringTerminator()));
}

} // namespace kestrix
