#pragma once

#include <QColor>
#include <QFont>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QWidget;

namespace pelicarte {

// The type scale, greys and small pieces the steering views share.
struct SteeringViewStyle {
    static constexpr qreal headline = 1.05;
    static constexpr qreal callout = 0.95;
    static constexpr qreal subheadline = 0.93;
    static constexpr qreal footnote = 0.88;
    static constexpr qreal caption = 0.85;
    static constexpr qreal caption2 = 0.78;

    // Plain text always: labels, suggestions and errors come from servers and models.
    static QLabel* text(const QString& text, qreal scale, QWidget* parent,
                        QFont::Weight weight = QFont::Normal);
    static void setColour(QWidget& widget, const QColor& colour);
    static QColor secondary(const QWidget& widget);
    static QColor tertiary(const QWidget& widget);
    static QColor accent(const QWidget& widget);
    static QColor red();
    static QColor orange();
    static QColor purple();
    // A decorative symbol, as tall as a line of the scale's text.
    static QLabel* symbol(const QString& name, const QColor& colour, qreal scale, QWidget* parent);
    // A warning triangle and beside it a wrapped text in the given colour, both of the scale.
    struct WarningRow {
        QWidget* row;
        QHBoxLayout* layout;
        QLabel* text;
    };
    static WarningRow warningRow(qreal scale, const QColor& textColour, QWidget* parent);
    // A small indeterminate spinner with its spoken name.
    static QProgressBar* spinner(const QString& accessibleName, QWidget* parent);
};

} // namespace pelicarte
