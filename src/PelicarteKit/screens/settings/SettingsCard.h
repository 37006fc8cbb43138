#pragma once

#include <QFrame>

class QVBoxLayout;

namespace pelicarte {

// A rounded panel that groups related controls: its children stack at the leading edge, 12 apart,
// inset 16, over the control background with a faint border.
class SettingsCard : public QFrame {
    Q_OBJECT

public:
    explicit SettingsCard(QWidget* parent = nullptr);
    SettingsCard(const QList<QWidget*>& content, QWidget* parent = nullptr);

    QVBoxLayout& content() const { return *m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_content;
};

} // namespace pelicarte
