#pragma once

#include "PelicarteKit/performancehistory/views/TrendWindow.h"

#include <QWidget>

class QButtonGroup;
class QPushButton;

namespace pelicarte {

// The segmented "Window" picker of the trend section: one button per window, side by side, at
// most 280 wide. The arrow keys move the choice.
class TrendWindowPicker : public QWidget {
    Q_OBJECT

public:
    static constexpr int maximumPickerWidth = 280;

    explicit TrendWindowPicker(QWidget* parent = nullptr);

    TrendWindow window() const { return m_window; }
    void setWindow(TrendWindow window);
    QPushButton* button(TrendWindow window) const;

Q_SIGNALS:
    void windowChosen(TrendWindow window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(TrendWindow window);

    QButtonGroup* m_group;
    TrendWindow m_window = TrendWindow::lastHour;
};

} // namespace pelicarte
