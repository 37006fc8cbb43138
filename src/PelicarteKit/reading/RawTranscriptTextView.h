#pragma once

#include <QAbstractScrollArea>
#include <QStringList>
#include <QTextLayout>

class QMenu;

namespace pelicarte {

// A read-only block of lines in a monospace font, unwrapped, as tall as all its lines: the
// scroll area around it scrolls it up and down, the view itself scrolls sideways. It lays out
// and paints only the lines in the exposed part, so a long text costs what a screenful does.
// Text is selected with the mouse and copied with the keyboard or the context menu.
class RawTranscriptTextView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit RawTranscriptTextView(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_lines.join(u'\n'); }
    qsizetype lineCount() const { return m_lines.size(); }

    QString selectedText() const;
    void selectAll();
    void copy() const;
    QMenu* createContextMenu();

    // Lines laid out since the view was made; painting lays out only the exposed ones.
    qsizetype laidOutLineCount() const { return m_laidOutLines; }

    static constexpr qreal margin = 4;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct TextPosition {
        qsizetype line = 0;
        int column = 0;
        auto operator<=>(const TextPosition&) const = default;
    };

    void measure();
    void updateScrollRange();
    void layOut(QTextLayout& layout, qsizetype line) const;
    qsizetype lineAt(qreal y) const;
    TextPosition positionAt(QPointF point) const;
    QPointF lineOrigin(qsizetype line) const;
    QList<QTextLayout::FormatRange> selectionOn(qsizetype line) const;
    void paintLineBreakSelection(QPainter& painter, const QTextLayout& layout,
                                 qsizetype line) const;
    TextPosition selectionStart() const { return std::min(m_anchor, m_cursor); }
    TextPosition selectionEnd() const { return std::max(m_anchor, m_cursor); }
    void select(TextPosition anchor, TextPosition cursor);

    QStringList m_lines{QString()};
    qreal m_lineHeight = 0;
    qreal m_advance = 0;
    // Estimated from the longest line's characters; grows when a laid-out line is wider.
    mutable qreal m_contentWidth = 0;
    mutable qsizetype m_laidOutLines = 0;
    TextPosition m_anchor;
    TextPosition m_cursor;
    bool m_selecting = false;
};

} // namespace pelicarte
