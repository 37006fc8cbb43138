#pragma once

#include "Kestrix/buffer/Color.h"
#include "Kestrix/engine/ImageSizeRequest.h"
#include "Kestrix/engine/ProgressReport.h"
#include "Kestrix/engine/TerminalOptions.h"
#include "Kestrix/engine/TerminalOutboundEvent.h"
#include "Kestrix/engine/WindowManipulationCommand.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kestrix {

class Terminal;

// The terminal's host. Every call comes synchronously from the terminal's thread, mostly from
// inside a feed; a host must not feed the same terminal from inside a call. Only send(data) has
// no default.
class TerminalDelegate {
public:
    using Bytes = std::span<const uint8_t>;

    TerminalDelegate() = default;
    // A copy is another host: it gets a lifetime of its own.
    TerminalDelegate(const TerminalDelegate&) : lifetime_(std::make_shared<int>(0)) {}
    TerminalDelegate& operator=(const TerminalDelegate&) { return *this; }
    virtual ~TerminalDelegate() = default;

    // Expires when this host is destroyed; a terminal watches it instead of owning the host.
    std::weak_ptr<const void> lifetime() const { return lifetime_; }

    virtual void showCursor(Terminal&) {}
    virtual void hideCursor(Terminal&) {}
    virtual void setTerminalTitle(Terminal&, const std::string&) {}
    virtual void setTerminalIconTitle(Terminal&, const std::string&) {}
    virtual std::optional<std::vector<uint8_t>> windowCommand(Terminal&,
                                                              const WindowManipulationCommand&) {
        return std::nullopt;
    }
    virtual void sizeChanged(Terminal&) {}
    virtual void send(Terminal& source, Bytes data) = 0;
    // Default: each segment's bytes in order through send(data); origin and generation dropped.
    virtual void send(Terminal& source, const TerminalOutboundEvent& outbound);
    virtual void scrolled(Terminal&, int) {}
    virtual void linefeed(Terminal&) {}
    virtual void bufferActivated(Terminal&) {}
    virtual void synchronizedOutputChanged(Terminal&, bool) {}
    virtual void bell(Terminal&) {}
    virtual void selectionChanged(Terminal&) {}
    virtual bool isProcessTrusted(Terminal&) { return true; }
    virtual std::optional<std::pair<int, int>> cellSizeInPixels(Terminal&) { return std::nullopt; }
    virtual void mouseModeChanged(Terminal&) {}
    virtual void cursorStyleChanged(Terminal&, CursorStyle) {}
    virtual void hostCurrentDirectoryUpdated(Terminal&) {}
    virtual void hostCurrentDocumentUpdated(Terminal&) {}
    virtual void colorChanged(Terminal&, std::optional<int>) {}
    // The colour defaults write the value back into the terminal; its guards stop the recursion.
    virtual void setForegroundColor(Terminal& source, const Color& color);
    virtual void setBackgroundColor(Terminal& source, const Color& color);
    virtual void setCursorColor(Terminal& source, const std::optional<Color>& color);
    virtual std::pair<Color, Color> getColors(Terminal& source);
    virtual void iTermContent(Terminal&, Bytes) {}
    virtual void clipboardCopy(Terminal&, Bytes) {}
    virtual std::optional<std::vector<uint8_t>> clipboardRead(Terminal&) { return std::nullopt; }
    virtual void notify(Terminal&, const std::string&, const std::string&) {}
    virtual void progressReport(Terminal&, const ProgressReport&) {}
    virtual void createImageFromBitmap(Terminal&, std::vector<uint8_t>&, int, int) {}
    virtual void createImage(Terminal&, Bytes, ImageSizeRequest, ImageSizeRequest, bool) {}

private:
    std::shared_ptr<const int> lifetime_ = std::make_shared<int>(0);
};

} // namespace kestrix
