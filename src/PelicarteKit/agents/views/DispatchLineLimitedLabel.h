#pragma once

#include <QStringList>
#include <QWidget>

namespace pelicarte {

// Text wrapped at word boundaries onto at most a number of lines, the last one cut with an
// ellipsis when the text goes on. Its font and palette (WindowText) style it; its accessible
// name is the whole text.
class DispatchLineLimitedLabel : public QWidget {
    Q_OBJECT

public:
    DispatchLineLimitedLabel(QString text, int maxLines, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    // The lines shown at a width.
    QStringList lines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QString m_text;
    const int m_maxLines;
};

} // namespace pelicarte
