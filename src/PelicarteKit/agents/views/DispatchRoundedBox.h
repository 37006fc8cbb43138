#pragma once

#include <QWidget>

namespace pelicarte {

// A faint rounded box behind its children: the secondary text colour at 6 % opacity.
class DispatchRoundedBox : public QWidget {
    Q_OBJECT

public:
    explicit DispatchRoundedBox(qreal cornerRadius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const qreal m_cornerRadius;
};

} // namespace pelicarte
