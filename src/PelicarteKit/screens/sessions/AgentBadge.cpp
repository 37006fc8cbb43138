/*
 * Shows an icon glyph and a name for a non-default agent, and hides itself for the rest. The
 * constructor and later changes both go through setKind, which sets label, tint, tooltip,
 * accessible name and visibility together.
 */
#include "PelicarteKit/screens/sessions/AgentBadge.h"

#include "PelicarteKit/icons/IconCatalogue.h"

#include "PelicarteCore/tmux/AgentProfile.h"

namespace pelicarte {

AgentBadge::AgentBadge(AgentKind kind, Style style, QWidget* parent)
    : CapsuleBadge(parent), m_kind(kind), m_style(style) {
    if (style == Style::prominent)
        setPadding(8, 3);
    // Rich text lets the glyph use the icon font while the name keeps the badge's own.
    setTextFormat(Qt::RichText);
    m_kind = AgentKind::unknown;
    setKind(kind);
    if (kind == AgentKind::unknown)
        setVisible(false);
}

QColor AgentBadge::color(AgentKind kind) {
    switch (kind) {
    case AgentKind::codex:
        return QColor(0x30, 0xB0, 0xC7);
    case AgentKind::gemini:
        return QColor(0xAF, 0x52, 0xDE);
    case AgentKind::qwen:
        return QColor(0xFF, 0x2D, 0x55);
    case AgentKind::grok:
        return QColor(0xFF, 0x95, 0x00);
    case AgentKind::claude:
    case AgentKind::unknown:
        break;
    }
    // claude and unknown have no tint and give an invalid colour.
    return {};
}

void AgentBadge::setKind(AgentKind kind) {
    m_kind = kind;
    if (!isNonDefaultAssistant(kind)) {
        // Everything is emptied as well as hidden, so no text from the previous kind lingers.
        clear();
        setToolTip({});
        setAccessibleName({});
        setVisible(false);
        return;
    }
    const AgentProfile& profile = AgentProfile::forKind(kind);
    const QColor tint = color(kind);
    setTint(tint, 0.15, true);
    const QString symbol = QStringLiteral("<span style=\"font-family:'%1'\">%2</span> ")
                               .arg(IconCatalogue::font(10).family(),
                                    IconCatalogue::glyph(profile.symbolName));
    // Only the name is escaped: an ampersand in it must show as typed, while the glyph's markup
    // must stay intact.
    setText(symbol + (m_style == Style::prominent ? profile.displayName : profile.shortLabel)
                         .toHtmlEscaped());
    setToolTip(tr("This session is running ") + profile.displayName +
               tr(" instead of Claude Code."));
    setAccessibleName(tr("Running ") + profile.displayName);
    setVisible(true);
}

} // namespace pelicarte
