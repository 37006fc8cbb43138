#pragma once

#include "PelicarteCore/reading/ReadingToolDescriptor.h"

#include <QList>
#include <QString>

#include <optional>

namespace pelicarte {

// The words of a message row's reasoning and tool-activity toggles.
QString reasoningSummary(qsizetype steps);
// None for no call, so the row shows no tool section at all.
std::optional<QString> toolActivitySummary(qsizetype count);
// One tool call: its name and the first line of its detail, cut to 80 characters.
QString toolActivityLine(const QString& name, const std::optional<QString>& detail);
// The summary followed by the calls' names as they arrived, for the toggle's accessible name.
QString toolActivityAccessibilityLabel(const QList<ReadingToolDescriptor>& tools);

} // namespace pelicarte
