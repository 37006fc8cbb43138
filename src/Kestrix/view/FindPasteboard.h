#pragma once

#include <QString>

#include <optional>

namespace kestrix {

// The one find string of the process, shared by every terminal view's find commands.
struct FindPasteboard {
    static std::optional<QString> string();
    static void setString(const QString& text);
};

} // namespace kestrix
