#pragma once

#include <QColor>
#include <QToolButton>

namespace pelicarte {

// An icon-only toolbar control that Tab reaches and that Return and Enter press as Space does.
class SessionToolbarButton : public QToolButton {
    Q_OBJECT

public:
    explicit SessionToolbarButton(QWidget* parent = nullptr);

    // The catalogue symbol, the spoken name and the hover help.
    void present(const QString& symbolName, const QString& label, const QString& help);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_symbolName;
    QColor m_tint;
};

} // namespace pelicarte
