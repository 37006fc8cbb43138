#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace pelicarte {

// One row of a card: a symbol in a 28-wide column, the title with an optional explanation, and the
// control at the trailing edge (none for a row without one).
class CardRow : public QWidget {
    Q_OBJECT

public:
    CardRow(const QString& title, const std::optional<QString>& subtitle,
            const QString& systemImage, const QColor& iconTint, QWidget* trailing,
            QWidget* parent = nullptr);
};

} // namespace pelicarte
