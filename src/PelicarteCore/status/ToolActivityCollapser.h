#pragma once

#include <QString>
#include <QStringView>

// Removes an agent's tool-call blocks (the call header, its indented result lines and the
// expand hints) from text scraped off a pane, leaving the agent's prose.
namespace pelicarte::ToolActivityCollapser {

inline constexpr QStringView actionBullets = u"●⏺";
inline constexpr QStringView resultElbows = u"⎿└╰";

QString collapse(const QString& text);
bool isToolCallHeader(QStringView line);
bool isResultLine(QStringView line);

} // namespace pelicarte::ToolActivityCollapser
