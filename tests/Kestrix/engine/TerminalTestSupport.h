#pragma once

#include "Kestrix/engine/ScreenSnapshot.h"
#include "Kestrix/engine/Terminal.h"

#include <cstdio>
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

// The standard output of a shell command.
inline std::string runCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char chunk[4096];
    size_t got = 0;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output.append(chunk, got);
    }
    pclose(pipe);
    return output;
}

} // namespace kestrix::test
