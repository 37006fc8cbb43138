#pragma once

#include "PelicarteKit/welcome/WelcomeTourIllustration.h"

#include <QWidget>

class QPainter;

namespace pelicarte {

// The drawn picture of a welcome-tour step: a fixed composition of symbols, example labels and
// shapes that depends on its kind alone. It follows the palette: Highlight is the accent, Base
// the card surfaces, Text the secondary shapes. At its natural size; it takes no input.
class WelcomeTourIllustrationView : public QWidget {
    Q_OBJECT

public:
    // The platform's named colours the pictures use.
    static const QColor green;
    static const QColor orange;
    static const QColor blue;
    static const QColor red;
    static const QColor purple;
    static const QColor pink;

    explicit WelcomeTourIllustrationView(WelcomeTourIllustration kind, QWidget* parent = nullptr);

    WelcomeTourIllustration kind() const { return m_kind; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const WelcomeTourIllustration m_kind;
};

} // namespace pelicarte
