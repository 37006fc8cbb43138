#pragma once

#include <QColor>
#include <QWidget>

namespace pelicarte {

// The header at the top of every settings tab: a tinted icon tile, the heading and a subtitle.
class TabHero : public QWidget {
    Q_OBJECT

public:
    TabHero(const QString& title, const QString& subtitle, const QString& systemImage,
            const QColor& tint, QWidget* parent = nullptr);
};

} // namespace pelicarte
