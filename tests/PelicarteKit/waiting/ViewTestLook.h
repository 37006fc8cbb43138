#pragma once

#include "PelicarteKit/onboarding/OnboardingScreenshots.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <functional>

namespace pelicarte::testing {

// A dark palette of the desktop's kind, for the dark screenshots.
inline QPalette darkViewPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 240));
    dark.setColor(QPalette::Base, QColor(40, 40, 44));
    dark.setColor(QPalette::AlternateBase, QColor(48, 48, 52));
    dark.setColor(QPalette::Text, QColor(235, 235, 240));
    dark.setColor(QPalette::Button, QColor(58, 58, 62));
    dark.setColor(QPalette::ButtonText, QColor(235, 235, 240));
    dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 158));
    dark.setColor(QPalette::Highlight, QColor(10, 132, 255));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::ToolTipBase, QColor(58, 58, 62));
    dark.setColor(QPalette::ToolTipText, QColor(235, 235, 240));
    return dark;
}

// Shoots what make builds once in the light palette and once in the dark one, as
// "<name>-light" and "<name>-dark"; the widget is made after the palette is set.
inline void shootLightAndDark(const QString& name,
                              const std::function<QWidget*()>& make) {
    const QPalette light = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkViewPalette() : light);
        QWidget* const widget = make();
        keepScreenshot(widget->grab().toImage(),
                       name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
    }
    QApplication::setPalette(light);
}

} // namespace pelicarte::testing
