#pragma once

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>

namespace pelicarte::testing {

// Keeps a picture a test looked at in the build folder, for people to look at too.
inline void keepScreenshot(const QImage& image, const QString& name) {
    QDir().mkpath(QStringLiteral(PELICARTE_SCREENSHOT_DIR));
    image.save(QStringLiteral(PELICARTE_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
}

inline bool closeColour(const QColor& a, const QColor& b, int tolerance = 3) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace pelicarte::testing
