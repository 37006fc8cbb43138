#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace pelicarte {

// A centred column that says why a view shows nothing: a large symbol, a headline and a hint.
class NothingHereView : public QWidget {
    Q_OBJECT

public:
    struct Look {
        QString symbol;
        // The symbol's colour; an invalid colour takes the secondary text colour.
        QColor color;
        qreal opacity = 1.0;
        int lineSpacing = 8;
    };

    NothingHereView(Look look, const QString& headline, QWidget* parent = nullptr);

    void setHint(const QString& hint);
    QString headline() const;
    QString hint() const;

private:
    QLabel* m_headline;
    QLabel* m_hint;
};

} // namespace pelicarte
