#pragma once

#include "PelicarteCore/status/AwaitingState.h"

#include <QWidget>

#include <optional>

namespace pelicarte {

// A plain dot coloured by the session's agent state: grey without a state.
class SessionStatusDot : public QWidget {
    Q_OBJECT

public:
    static constexpr int diameter = 10;

    explicit SessionStatusDot(QWidget* parent = nullptr);

    void setState(std::optional<AwaitingState> state);
    std::optional<AwaitingState> state() const { return m_state; }
    QColor color() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<AwaitingState> m_state;
};

} // namespace pelicarte
