#pragma once

#include <QAbstractButton>
#include <QColor>

class QLabel;

namespace pelicarte {

// A flat button filling its row: a symbol, a bold title and an optional caption beneath it.
class QuickStartRowButton : public QAbstractButton {
    Q_OBJECT

public:
    QuickStartRowButton(const QString& objectName, QWidget* parent);

    void setTitle(const QString& title);
    void setCaption(const QString& caption);
    void setSymbol(const QString& symbol, const QColor& color);

    QString title() const;
    QString caption() const;
    QString symbol() const { return m_symbolName; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_caption;
    QString m_symbolName;
    bool m_hovered = false;
};

} // namespace pelicarte
