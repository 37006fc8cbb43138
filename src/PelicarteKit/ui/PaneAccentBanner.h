#pragma once

#include <QFrame>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace pelicarte {

// The look the terminal's bottom banners share: an icon, a headline over a wrapping detail line,
// then the banner's controls and its close button, white on an accent gradient.
class PaneAccentBanner : public QFrame {
    Q_OBJECT

public:
    static constexpr int maximumBannerWidth = 520;
    static constexpr int cornerRadius = 10;

    PaneAccentBanner(const QString& symbol, const QString& headline, QWidget* parent = nullptr);

    QLabel& detail() const { return *m_detail; }
    // Goes after the ones added before, ahead of the close button.
    void addControl(QWidget* control);
    // A plain "xmark" button at the row's end.
    QPushButton* addCloseButton(const QString& tooltip, std::function<void()> onClose);
    // A white button in semibold type, the accent showing through at the given opacity.
    static QPushButton* makeActionButton(const QString& text, double tintOpacity, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QHBoxLayout* m_row;
    QLabel* m_detail;
};

} // namespace pelicarte
