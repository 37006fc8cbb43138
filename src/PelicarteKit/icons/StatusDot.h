#pragma once

#include "PelicarteCore/policy/SessionRowKind.h"
#include "PelicarteCore/status/AwaitingState.h"

#include <QWidget>

#include <optional>

namespace pelicarte {

// The four facts the glyph is drawn from.
struct StatusDotInputs {
    std::optional<AwaitingState> state;
    SessionRowKind rowKind = SessionRowKind::active;
    bool hasRunningSubagents = false;
    int subagentCount = 0;
    bool operator==(const StatusDotInputs&) const = default;
};

// The session status glyph (rows, session windows): what the agent is doing, a ring while
// sub-agents run and a count badge beside it. A pure function of its four inputs.
class StatusDot : public QWidget {
    Q_OBJECT

public:
    using Inputs = StatusDotInputs;

    enum class Shape { gear, square, check, brokenPlug, hollowCircle, placeholder };

    static constexpr int frameSize = 18;

    explicit StatusDot(const Inputs& inputs = {}, QWidget* parent = nullptr);

    void setInputs(const Inputs& inputs);
    const Inputs& inputs() const { return m_inputs; }

    static Shape shape(const Inputs& inputs);
    static QString tooltip(const Inputs& inputs);
    // The explanation of a sampled state, shared with the rows' tooltips.
    static QString stateSentence(AwaitingState state);
    static QColor shapeColor(Shape shape, const QPalette& palette);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int badgeWidth() const;
    void paintShape(QPainter& painter, const QRectF& frame) const;
    void paintBadge(QPainter& painter) const;

    Inputs m_inputs;
};

} // namespace pelicarte
