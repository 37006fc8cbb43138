#pragma once

#include "PelicarteKit/reading/views/InlineText.h"

#include <QTextLayout>
#include <QWidget>

#include <functional>
#include <memory>

namespace pelicarte {

// One running text painted from a prepared QTextLayout: wraps to its width, selectable with the
// mouse, Ctrl+C copies, links open through the handler and Tab walks them. A list marker is
// painted before the text and is not part of the selection.
class MarkdownTextBlock : public QWidget {
    Q_OBJECT

public:
    struct Style {
        QFont font;
        QColor colour;
        qreal lineSpacing = 0;
        QString marker;
        QColor markerColour;
        // What the block is painted over: its colours keep the terminal's minimum contrast
        // against it (an invalid one leaves them as given).
        QColor backdrop;
    };
    using LinkHandler = std::function<void(const QUrl&)>;

    MarkdownTextBlock(std::shared_ptr<const InlineText> text, Style style, LinkHandler onLink,
                      QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    const InlineText& inlineText() const { return *m_text; }
    QString selectedText() const;
    void selectAll();
    // The indent of the text past a list marker, 8 points after the marker.
    qreal textIndent() const;
    static qreal markerIndent(const Style& style);
    // The height the block takes at a width, laid out without a widget.
    static int measure(const InlineText& text, const Style& style, int width);
    // The height a deferred block of the text was laid out to at a width before, or else the
    // estimate: a message built again takes the heights it had.
    static int expectedHeight(const InlineText& text, const Style& style, int width);

    // From now on the block gives its estimated height at a width until it is laid out there:
    // a long message shapes only the texts that come into view.
    void deferLayout();
    bool isDeferred() const { return m_deferred; }
    bool isLaidOutAt(int width) const { return m_laidOutWidth == width; }
    // Lays the text out at a width; when that changes its height, the layouts above it learn
    // at once.
    void layOut(int width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Lays the text out at a width, once per width.
    qreal layoutAt(qreal width) const;
    void forgetCachedHeights();
    // The height the block would take at a width, from its character counts and the font's
    // average advance, without shaping a glyph.
    static int estimate(const InlineText& text, const Style& style, int width);
    // Gives a layout the text and the formats that shape it; returns the colour runs.
    static QList<QTextLayout::FormatRange> prepare(QTextLayout& layout, const InlineText& text,
                                                   const Style& style);
    static qreal layOutLines(QTextLayout& layout, const InlineText& text, const Style& style,
                             qreal width);
    int positionAt(QPointF point);
    void openLink(const InlineText::Link& link);
    QList<QTextLayout::FormatRange> paintedRuns() const;

    std::shared_ptr<const InlineText> m_text;
    Style m_style;
    LinkHandler m_onLink;
    mutable QTextLayout m_layout;
    // Runs that change only the colour (links in the body font): painted over the laid-out text
    // rather than split into runs of their own, so shaping a long text costs fewer runs.
    QList<QTextLayout::FormatRange> m_colourRuns;
    mutable qreal m_laidOutWidth = -1;
    mutable qreal m_height = 0;
    bool m_deferred = false;
    mutable int m_estimatedWidth = -1;
    mutable int m_estimate = 0;
    int m_anchor = -1;
    int m_cursor = -1;
    int m_pressPosition = -1;
    // The link Tab has reached, -1 for none.
    int m_focusedLink = -1;
};

} // namespace pelicarte
