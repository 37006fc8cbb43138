#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace pelicarte {

// A line of text led by a symbol, both in one colour; the text wraps.
class SymbolLabel : public QWidget {
    Q_OBJECT

public:
    SymbolLabel(const QString& objectName, QWidget* parent);

    void set(const QString& symbol, const QString& text, const QColor& color);
    QString text() const;
    QString symbol() const { return m_symbolName; }

private:
    QLabel* m_symbol;
    QLabel* m_text;
    QString m_symbolName;
};

} // namespace pelicarte
