#pragma once

#include "PelicarteCore/diagnostics/DiagnosticEntry.h"

#include <QStyledItemDelegate>

class QTextLayout;

namespace pelicarte {

// Draws one entry of the diagnostic log: a dot coloured by level, the message in monospaced type
// wrapped over as many lines as it needs, and the time of day with the category beneath it; a
// divider follows every row but the last. A row's height follows from its text and the list's
// width alone, so every row of a long log stands at its full height.
class DiagnosticRow final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int dotSize = 7;
    static constexpr int dotTop = 5;
    static constexpr int padding = 8;

    explicit DiagnosticRow(QObject* parent = nullptr);

    // The dot's colour for a level: secondary for information, orange for warnings, red for
    // errors.
    static QColor levelColour(DiagnosticEntry::Level level, const QPalette& palette);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The row's height for a message at a list width.
    int heightFor(const QString& message, int width) const;

private:
    static int messageLeft() { return dotSize + 8; }
    // Lays out the message over lines of the width; returns the height it takes.
    qreal layOutMessage(QTextLayout& layout, qreal width) const;
    int listWidth(const QStyleOptionViewItem& option) const;

    QFont m_message;
    QFont m_detail;
};

} // namespace pelicarte
