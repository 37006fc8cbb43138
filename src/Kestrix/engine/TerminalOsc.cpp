#include "Kestrix/engine/Terminal.h"

namespace kestrix {

void Terminal::oscChangeOrQueryColorIndex(ByteSlice data) {
    for (const OscPayload::ColorIndexRequest& request : OscPayload::parseColorIndexRequests(data)) {
        const auto index = static_cast<size_t>(request.index);
        if (request.query) {
            sendResponse(std::string(oscIntroducer()) + "4;" + std::to_string(index) + ";" +
                         ansiColors()[index].formatAsXcolor() + std::string(stringTerminator()));
        } else if (request.color && palette_.set(index, *request.color)) {
            if (TerminalDelegate* host = delegate()) {
                host->colorChanged(*this, static_cast<int>(index));
            }
        }
    }
}

void Terminal::oscSetTitle(ByteSlice data, bool icon) {
    // Invalid UTF-8 gives the empty title.
    const std::string text = OscPayload::decodeTitle(data);
    if (icon) {
        setIconTitle(text);
    } else {
        setTitle(text);
    }
}

bool Terminal::oscProgressReport(ByteSlice data) {
    const std::optional<ProgressReport> report = OscPayload::parseProgressReport(data);
    TerminalDelegate* host = delegate();
    if (report && host != nullptr) {
        host->progressReport(*this, *report);
    }
    return report.has_value();
}

void Terminal::oscResetCursorColor() {
    if (TerminalDelegate* host = delegate()) {
        host->setCursorColor(*this, std::nullopt);
    }
}

} // namespace kestrix
