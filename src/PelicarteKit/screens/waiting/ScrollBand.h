#pragma once

#include <QObject>
#include <QRect>

class QScrollArea;

namespace pelicarte {

// What lies within one viewport of a scroll area's visible part: the band in which lazy content
// is made or comes on screen. Tells when scrolling or resizing moved it.
class ScrollBand : public QObject {
    Q_OBJECT

public:
    explicit ScrollBand(QScrollArea& area);

    // The band in the coordinates of the scroll area's content widget.
    QRect band() const;

Q_SIGNALS:
    void moved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollArea& m_area;
};

} // namespace pelicarte
