#pragma once

#include "Kestrix/engine/ScreenSnapshot.h"
#include "Kestrix/engine/Terminal.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrix::test {

// A host that keeps everything the terminal sends or reports.
class RecordingDelegate : public TerminalDelegate {
public:
    using TerminalDelegate::send;
    void send(Terminal&, Bytes data) override { sent.emplace_back(data.begin(), data.end()); }
    void send(Terminal& source, const TerminalOutboundEvent& outbound) override {
        events.push_back(outbound);
        TerminalDelegate::send(source, outbound);
    }
    void setTerminalTitle(Terminal&, const std::string& title) override { titles.push_back(title); }
    void bell(Terminal&) override { ++bells; }
    void progressReport(Terminal&, const ProgressReport& report) override {
        reports.push_back(report);
    }

    std::vector<std::string> sent;
    std::vector<TerminalOutboundEvent> events;
    std::vector<std::string> titles;
    std::vector<ProgressReport> reports;
    int bells = 0;
};

inline TerminalOptions smallOptions(int cols, int rows) {
    TerminalOptions options;
    options.cols = cols;
    options.rows = rows;
    return options;
}

// The screen rows joined with "|" and trailing empty rows dropped, for compact expectations.
inline std::string screen(Terminal& terminal) {
    std::vector<std::string> rows = ScreenSnapshot::rows(terminal);
    while (!rows.empty() && rows.back().empty()) {
        rows.pop_back();
    }
    std::string text;
    for (size_t i = 0; i < rows.size(); ++i) {
        text += (i == 0 ? "" : "|") + rows[i];
    }
    return text;
}

inline std::string replies(const RecordingDelegate& delegate) {
    std::string text;
    for (const std::string& bytes : delegate.sent) {
        text += bytes;
    }
    return text;
}

} // namespace kestrix::test
