/*
 * Appends the arguments of a view's notifications, except directory updates, to one list per kind,
 * so order is kept within a list but not between, say, a title and a resize.
 */
#pragma once

#include "Kestrix/view/TerminalViewDelegate.h"

#include <string>
#include <utility>
#include <vector>

namespace kestrix::testing {

// Records what a terminal view hands its host.
class RecordingViewDelegate : public TerminalViewDelegate {
public:
    using TerminalViewDelegate::send;

    void sizeChanged(TerminalView&, int newCols, int newRows) override {
        sizes.emplace_back(newCols, newRows);
    }
    void setTerminalTitle(TerminalView&, const std::string& title) override {
        titles.push_back(title);
    }
    void hostCurrentDirectoryUpdate(TerminalView&, const std::optional<std::string>&) override {}
    // Raw bytes are copied into sent, while structured events go whole into events, segments
    // included; a test has to look in the list that matches the overload the view called.
    void send(TerminalView&, Bytes data) override { sent.emplace_back(data.begin(), data.end()); }
    void send(TerminalView&, const TerminalOutboundEvent& outbound) override {
        events.push_back(outbound);
    }
    void scrolled(TerminalView&, double position) override { positions.push_back(position); }
    void rangeChanged(TerminalView&, int startY, int endY) override {
        ranges.emplace_back(startY, endY);
    }

    std::vector<std::pair<int, int>> sizes;
    std::vector<std::string> titles;
    std::vector<std::vector<uint8_t>> sent;
    std::vector<TerminalOutboundEvent> events;
    std::vector<double> positions;
    std::vector<std::pair<int, int>> ranges;
};

} // namespace kestrix::testing
