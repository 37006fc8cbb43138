#pragma once

#include <QApplication>
#include <QPalette>

namespace pelicarte::testing {

// The application's palette as a dark desktop sets it, for widgets built inside the scope;
// the light one comes back at its end.
class DarkPaletteScope {
public:
    explicit DarkPaletteScope(bool dark) : m_saved(QApplication::palette()) {
        if (!dark)
            return;
        QPalette palette = m_saved;
        palette.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
        palette.setColor(QPalette::Base, QColor(0x28, 0x28, 0x28));
        palette.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
        palette.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        palette.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
        palette.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
        palette.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
        QApplication::setPalette(palette);
    }
    ~DarkPaletteScope() { QApplication::setPalette(m_saved); }
    DarkPaletteScope(const DarkPaletteScope&) = delete;
    DarkPaletteScope& operator=(const DarkPaletteScope&) = delete;

private:
    QPalette m_saved;
};

} // namespace pelicarte::testing
