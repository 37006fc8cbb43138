#pragma once

#include <QAbstractScrollArea>
#include <QStringList>
#include <QTextLayout>

#include <optional>

class QMenu;

namespace pelicarte {

// A read-only block of lines in a monospace font, unwrapped, as tall as all its lines: the
// scroll area around it scrolls it up and down, the view itself scrolls sideways. It lays out
// and paints only the lines in the exposed part, so a long text costs what a screenful does.
// Text is selected with the mouse (a drag, a word on a double click, a line on a triple click)
// and copied with the keyboard or the context menu. A new text keeps the selection where it
// still lies within the text; screen readers read the text through its accessible interface.
class RawTranscriptTextView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit RawTranscriptTextView(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_lines.join(u'\n'); }
    qsizetype lineCount() const { return m_lines.size(); }

    QString selectedText() const;
    // The selection as offsets into text(), start before end.
    std::pair<int, int> selectionOffsets() const;
    void selectOffsets(int start, int end);
    // The character's cell and the offset under a point, in the viewport's coordinates.
    QRect characterRect(int offset) const;
    int offsetAt(QPointF point) const;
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
    void mouseDoubleClickEvent(QMouseEvent* event) override;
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
    TextPosition
    positionAt(QPointF point,
               QTextLine::CursorPosition between = QTextLine::CursorBetweenCharacters) const;
    QPointF lineOrigin(qsizetype line) const;
    QList<QTextLayout::FormatRange> selectionOn(qsizetype line) const;
    void paintLineBreakSelection(QPainter& painter, const QTextLayout& layout,
                                 qsizetype line) const;
    TextPosition selectionStart() const { return std::min(m_anchor, m_cursor); }
    TextPosition selectionEnd() const { return std::max(m_anchor, m_cursor); }
    void select(TextPosition anchor, TextPosition cursor);
    // The end of the text, and a position moved into it.
    TextPosition end() const;
    TextPosition clamped(TextPosition position) const;
    int offsetOf(TextPosition position) const;
    TextPosition positionOf(int offset) const;
    // A finished selection becomes the primary selection, as X11 programs share it.
    void offerSelection() const;
    bool isTripleClick(const QMouseEvent& press) const;

    QStringList m_lines{QString()};
    qreal m_lineHeight = 0;
    qreal m_advance = 0;
    // Estimated from the longest line's characters; grows when a laid-out line is wider.
    mutable qreal m_contentWidth = 0;
    mutable qsizetype m_laidOutLines = 0;
    TextPosition m_anchor;
    TextPosition m_cursor;
    bool m_selecting = false;
    // Where and when (the event's time) the last double click was, to tell a third click from
    // a new one.
    QPointF m_doubleClickAt;
    std::optional<quint64> m_doubleClickTime;
};

} // namespace pelicarte
