#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace pelicarte {

// A dark scrim over its parent with a centred card: an icon, a title, a message and one button.
// The sign-in page's load failure and the sign-in window's mint failure both use it.
class OverlayCard : public QWidget {
    Q_OBJECT

public:
    struct Look {
        // A symbol of the icon catalogue.
        QString symbol;
        QColor iconColor;
        QString title;
    };

    OverlayCard(const Look& look, QWidget* parent);

    void setMessage(const QString& message);
    void setButton(const QString& title, bool enabled);
    QString message() const;
    QPushButton* button() const { return m_button; }

Q_SIGNALS:
    void buttonClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_message;
    QPushButton* m_button;
};

} // namespace pelicarte
