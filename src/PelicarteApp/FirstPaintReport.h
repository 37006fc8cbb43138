#pragma once

#include <QObject>

class QWidget;

namespace pelicarte {

// When the environment asks for it ("PELICARTE_REPORT_FIRST_PAINT" set to 1), prints one line to
// standard output at the window's first paint: "first-paint <CLOCK_MONOTONIC ns> <w>x<h>", the
// window's client size. Start-up measurements and window tests read it; it then removes itself.
class FirstPaintReport : public QObject {
    Q_OBJECT

public:
    static constexpr const char* environmentKey = "PELICARTE_REPORT_FIRST_PAINT";

    static bool isRequested();
    // Parented to the window it watches.
    explicit FirstPaintReport(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace pelicarte
