#pragma once

#include "PelicarteKit/screens/sessions/CapsuleBadge.h"

#include "PelicarteCore/model/AgentKind.h"

namespace pelicarte {

// Marks a session whose agent is not the default assistant; empty (and hidden) otherwise.
class AgentBadge : public CapsuleBadge {
    Q_OBJECT

public:
    enum class Style { compact, prominent };

    AgentBadge(AgentKind kind, Style style, QWidget* parent = nullptr);

    void setKind(AgentKind kind);
    AgentKind kind() const { return m_kind; }

    static QColor color(AgentKind kind);

private:
    AgentKind m_kind;
    Style m_style;
};

} // namespace pelicarte
