#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace pelicarte {

// One figure of the KPI grid: its symbol and title, the live count and the comparison line.
// Display only; to assistive technology it is one element reading "<title>: <count>".
class KpiTile : public QWidget {
    Q_OBJECT

public:
    KpiTile(QString title, QString systemImage, QColor accent, QWidget* parent = nullptr);

    void setFigures(qint64 liveValue, std::optional<QString> comparison);
    void setAccent(const QColor& accent);
    qint64 liveValue() const { return m_liveValue; }
    const std::optional<QString>& comparison() const { return m_comparison; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect comparisonBounds(int width) const;
    QRect titleRect() const;

    QString m_title;
    QString m_systemImage;
    QColor m_accent;
    qint64 m_liveValue = 0;
    std::optional<QString> m_comparison;
};

} // namespace pelicarte
