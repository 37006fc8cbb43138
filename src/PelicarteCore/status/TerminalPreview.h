#pragma once

#include <QString>

#include <optional>

namespace pelicarte::TerminalPreview {

// A session's last screen lines for a quick look without opening the terminal.
struct Rendered {
    QString displayText;
    int onScreenLineCount = 0;
    QString amountSummary;
    bool isEmpty = true;
    bool operator==(const Rendered&) const = default;
};

Rendered render(const std::optional<QString>& rawText);

} // namespace pelicarte::TerminalPreview
