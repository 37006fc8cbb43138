#pragma once

#include <QAbstractButton>
#include <QColor>

namespace pelicarte {

// One entry of the trend legend: a dot in the line's colour and its label, struck through while
// the line is hidden. A flat button over the whole cell; checked while the line is shown.
class TrendLegendEntry : public QAbstractButton {
    Q_OBJECT

public:
    TrendLegendEntry(QString label, QColor color, QWidget* parent = nullptr);

    const QString& label() const { return m_label; }
    void setShown(bool shown);
    bool isShown() const { return isChecked(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QColor m_color;
};

} // namespace pelicarte
