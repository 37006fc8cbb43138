#pragma once

#include <QLabel>

namespace pelicarte {

// One line of plain text cut to the width it is given, in the middle or at the end. An emoji its
// font lacks is drawn as it is meant to look, as in terminal cells: an agent's "⏺" from a text
// font, a rocket from the colour emoji font.
class ElidingLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidingLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_fullText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void elide();
    // The width it is never cut below, without the height that lays its text out.
    int shortestWidth() const;

    Qt::TextElideMode m_mode;
    QString m_fullText;
};

} // namespace pelicarte
