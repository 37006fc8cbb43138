#pragma once

#include <QFont>
#include <QLabel>

#include <optional>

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

    // The whole text's width and the one it is never cut below, kept for the font they were
    // measured in: a list of a thousand rows asks for them again at every row's change.
    struct Widths {
        QFont font;
        int full = 0;
        int shortest = 0;
    };
    const Widths& widths() const;

    Qt::TextElideMode m_mode;
    QString m_fullText;
    mutable std::optional<Widths> m_widths;
};

} // namespace pelicarte
