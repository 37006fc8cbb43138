/*
 * Flattens both kinds of outbound data, raw bytes and segmented events, into one list of strings
 * in call order, and ignores the view's other notifications.
 */
#pragma once

#include "Kestrix/view/TerminalView.h"
#include "Kestrix/view/TerminalViewDelegate.h"

#include <string>
#include <vector>

namespace kestrix::testing {

// A view host that keeps every outbound event's bytes, one string per event.
class OutboundRecorder : public TerminalViewDelegate {
public:
    std::vector<std::string> events;

    void send(TerminalView&, Bytes data) override {
        // The length is passed along, so NUL bytes in the data are kept.
        events.emplace_back(reinterpret_cast<const char*>(data.data()), data.size());
    }
    // Joins the segments in order, so their boundaries are lost; an event without segments still
    // adds an empty string.
    void send(TerminalView&, const TerminalOutboundEvent& outbound) override {
        std::string bytes;
        for (const auto& segment : outbound.segments) {
            bytes.append(segment.bytes.begin(), segment.bytes.end());
        }
        events.push_back(bytes);
    }
    void sizeChanged(TerminalView&, int, int) override {}
    void setTerminalTitle(TerminalView&, const std::string&) override {}
    void hostCurrentDirectoryUpdate(TerminalView&, const std::optional<std::string>&) override {}
    void scrolled(TerminalView&, double) override {}
    void rangeChanged(TerminalView&, int, int) override {}
    void clear() { events.clear(); }
};

} // namespace kestrix::testing
