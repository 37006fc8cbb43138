#pragma once

#include "Kestrix/engine/TerminalOutboundEvent.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrix {

class TerminalView;

// The host of a terminal view. The view holds it weakly: it watches lifetime() and stops calling
// once the host is destroyed.
class TerminalViewDelegate {
public:
    using Bytes = std::span<const uint8_t>;

    TerminalViewDelegate() = default;
    // A copy is another host with a lifetime of its own.
    TerminalViewDelegate(const TerminalViewDelegate&) : lifetime_(std::make_shared<int>(0)) {}
    TerminalViewDelegate& operator=(const TerminalViewDelegate&) { return *this; }
    virtual ~TerminalViewDelegate() = default;

    std::weak_ptr<const void> lifetime() const { return lifetime_; }

    virtual void sizeChanged(TerminalView& source, int newCols, int newRows) = 0;
    virtual void setTerminalTitle(TerminalView& source, const std::string& title) = 0;
    virtual void hostCurrentDirectoryUpdate(TerminalView& source,
                                            const std::optional<std::string>& directory) = 0;
    virtual void send(TerminalView& source, Bytes data) = 0;
    // Default: each segment's bytes in order through send(data); origin and generation dropped.
    virtual void send(TerminalView& source, const TerminalOutboundEvent& outbound);
    virtual void scrolled(TerminalView& source, double position) = 0;
    // Default: opens the link as a URL with the desktop; parameters are ignored. http, https and
    // mailto open at once, any other scheme only after confirmOpenLink agrees.
    virtual void requestOpenLink(TerminalView& source, const std::string& link,
                                 const std::map<std::string, std::string>& params);
    // Default: asks the user in a dialog that shows the whole target.
    virtual bool confirmOpenLink(TerminalView& source, const std::string& link);
    // Default: the system beep.
    virtual void bell(TerminalView& source);
    virtual void clipboardCopy(TerminalView&, const std::vector<uint8_t>&) {}
    virtual std::optional<std::vector<uint8_t>> clipboardRead(TerminalView&) {
        return std::nullopt;
    }
    virtual void iTermContent(TerminalView&, Bytes) {}
    virtual void rangeChanged(TerminalView& source, int startY, int endY) = 0;

private:
    std::shared_ptr<const int> lifetime_ = std::make_shared<int>(0);
};

} // namespace kestrix
