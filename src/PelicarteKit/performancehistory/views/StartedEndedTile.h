#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace pelicarte {

// One total of the started and ended strip: a symbol in its accent, the label and the count, on
// a rounded box of its natural width. One element, reading "<label>: <count>".
class StartedEndedTile : public QWidget {
    Q_OBJECT

public:
    StartedEndedTile(QString label, QColor accent, QString systemImage, QWidget* parent = nullptr);

    void setValue(qint64 value);
    qint64 value() const { return m_value; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QColor m_accent;
    QString m_systemImage;
    qint64 m_value = 0;
};

} // namespace pelicarte
