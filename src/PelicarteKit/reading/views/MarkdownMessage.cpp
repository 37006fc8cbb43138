/*
 * Shows a message as a column of block widgets, and can also work out its height without creating
 * any. The constructor builds the widgets through blockView, while measure adds up the same blocks
 * arithmetically; both draw on the shared caches, fonts and spacing constants, and must change
 * together or measured and shown heights drift apart. In a long text the headings, paragraphs and
 * list items start with expected heights. layOutRange then walks the nested columns and lays out
 * those that come into view.
 */
#include "PelicarteKit/reading/views/MarkdownMessage.h"

#include "PelicarteKit/reading/views/CodeBlockView.h"
#include "PelicarteKit/reading/views/MarkdownTableView.h"
#include "PelicarteKit/reading/views/ReadingColors.h"
#include "PelicarteKit/ui/BriefFont.h"

#include "PelicarteCore/reading/ReadingMarkdown.h"

#include <QApplication>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

QVBoxLayout* markdownColumn(QWidget* owner, int spacing) {
    auto* const layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Used both by the widget layouts and by measure, which keeps the two in step.
constexpr int markdownBlockSpacing = 6;
constexpr int markdownListSpacing = 3;
constexpr int markdownHeadingTop = 2;

// Levels 3 and deeper share the size 15.
qreal headingSize(int level) {
    if (level == 1)
        return 19;
    return level == 2 ? 16 : 15;
}

QFont markdownHeadingFont(int level) {
    return BriefFont::prose(headingSize(level), QFont::Black);
}

// Paragraphs use the application's font, unlike headings, list items and table cells, which use
// BriefFont.
QFont markdownParagraphFont(qreal bodySize) {
    QFont system = QApplication::font();
    system.setPointSizeF(bodySize);
    return system;
}

// Widgets and measure both take their style from here. Font, line spacing and marker are also part
// of the key under which laid-out heights are remembered, so a difference between the two would
// miss those heights.
MarkdownTextBlock::Style markdownStyle(const QFont& font, qreal lineSpacing, const QString& marker,
                                       bool isLight, const QColor& backdrop) {
    return {font,   ReadingColors::primaryText(isLight),   lineSpacing,
            marker, ReadingColors::secondaryText(isLight), backdrop};
}

// A list item's text and marker: "•" for bullets, the item's own number otherwise.
ReadingMarkdown::NumberedParts markdownListItemParts(const QString& item, bool numbered) {
    if (!numbered)
        return {QStringLiteral("•"), item};
    return ReadingMarkdown::numberedDisplayParts(item);
}

// Declared ahead because this and layOutColumn call each other to go down through nested columns.
qreal layOutDeferred(QWidget& widget, int width, qreal top, qreal bottom, qreal above);

// The column's children whose part [top, bottom) is in view, from the heights they give now.
qreal layOutColumn(const QLayout& column, int width, qreal top, qreal bottom, qreal above) {
    const QMargins margins = column.contentsMargins();
    const int inner = width - margins.left() - margins.right();
    qreal y = margins.top();
    qreal growth = 0;
    for (int i = 0; i < column.count(); ++i) {
        QWidget* const child = column.itemAt(i)->widget();
        // Hidden children take neither height nor spacing, as in the layout itself.
        if (!child || child->isHidden())
            continue;
        // The height is read before the child is laid out, and y advances by it even if the child
        // then grows. The later children are thus still compared with the range in the positions
        // the caller knew.
        const int height =
            child->hasHeightForWidth() ? child->heightForWidth(inner) : child->sizeHint().height();
        // The range is shifted into the child's own coordinates: for a child at y 100, a top of
        // 150 becomes 50. One that ends exactly at top or starts exactly at bottom is out of view.
        if (y < bottom && y + height > top)
            growth += layOutDeferred(*child, inner, top - y, bottom - y, above - y);
        y += height + column.spacing();
    }
    return growth;
}

// Lays out the deferred texts of a block, through its columns; returns how much those wholly
// above `above` grew.
qreal layOutDeferred(QWidget& widget, int width, qreal top, qreal bottom, qreal above) {
    if (auto* const text = qobject_cast<MarkdownTextBlock*>(&widget)) {
        if (!text->isDeferred())
            return 0;
        // This is the expected height, unless the text was already laid out at this width; then
        // layOut does nothing and the growth is 0.
        const int before = text->heightForWidth(width);
        text->layOut(width);
        // The text starts at 0 here, so it lies wholly above when its old height does not pass
        // `above`. With 80 expected, 96 laid out and `above` at 100, the result is 16; with
        // `above` at 50 it is 0. A text that turns out shorter gives a negative growth.
        return before <= above ? text->heightForWidth(width) - before : 0;
    }
    // Headings and lists are vertical columns and are descended into. A table's grid fails the
    // cast, and its cells are never deferred.
    const auto* const column = qobject_cast<const QVBoxLayout*>(widget.layout());
    return column ? layOutColumn(*column, width, top, bottom, above) : 0;
}

} // namespace

// Hashes the same two fields that equality compares, so equal keys find the same entry.
size_t qHash(const MarkdownMessage::InlineRenderKey& key, size_t seed) {
    return qHashMulti(seed, key.text, key.isLight);
}

// Keyed by the text alone, since blocks do not depend on the appearance.
LRUCache<QString, MarkdownMessage::Blocks>& MarkdownMessage::blockParseCache() {
    static LRUCache<QString, Blocks> cache(cacheCapacity);
    return cache;
}

LRUCache<MarkdownMessage::InlineRenderKey, MarkdownMessage::Inline>&
MarkdownMessage::inlineRenderCache() {
    static LRUCache<InlineRenderKey, Inline> cache(cacheCapacity);
    return cache;
}

// The list is shared and constant, so a caller that keeps the pointer still has it after the cache
// drops the entry.
MarkdownMessage::Blocks MarkdownMessage::parsedBlocks(const QString& text) {
    if (std::optional<Blocks> cached = blockParseCache().value(text))
        return *cached;
    Blocks blocks =
        std::make_shared<const QList<ReadingMarkdownBlock>>(ReadingMarkdown::parseBlocks(text));
    blockParseCache().setValue(blocks, text);
    return blocks;
}

MarkdownMessage::Inline MarkdownMessage::inlineText(const QString& text, bool isLight) {
    // The appearance belongs in the key because the rendered formats contain the light or dark
    // colours.
    const InlineRenderKey key{text, isLight};
    if (std::optional<Inline> cached = inlineRenderCache().value(key))
        return *cached;
    Inline rendered = std::make_shared<const InlineText>(InlineText::render(text, isLight));
    // The cache takes the value first and the key second.
    inlineRenderCache().setValue(rendered, key);
    return rendered;
}

// The deferral flag is settled in the initialisers because blockView, called for each block below,
// already depends on it.
MarkdownMessage::MarkdownMessage(const QString& text, bool isLight, qreal bodySize,
                                 qreal bodyLineSpacing, MarkdownTextBlock::LinkHandler onLink,
                                 QWidget* parent)
    : QWidget(parent), m_isLight(isLight), m_deferLayout(text.size() >= deferredLayoutLength),
      m_bodySize(bodySize), m_bodyLineSpacing(bodyLineSpacing), m_onLink(std::move(onLink)) {
    setObjectName(QStringLiteral("markdownMessage"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a parent layout would not ask for the height at its width, and wrapped
    // text would get the wrong room.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* const column = markdownColumn(this, markdownBlockSpacing);
    for (const ReadingMarkdownBlock& block : *parsedBlocks(text))
        column->addWidget(blockView(block));
}

int MarkdownMessage::heightForWidth(int width) const {
    // A layout without height-for-width, such as one with no blocks, answers -1, which is turned
    // into 0.
    return std::max(0, layout()->totalHeightForWidth(width));
}

qreal MarkdownMessage::layOutRange(int width, qreal top, qreal bottom, qreal above) {
    // A shorter text has no deferred blocks, so the walk is skipped.
    return m_deferLayout ? layOutColumn(*layout(), width, top, bottom, above) : 0;
}

// Returns the block it was given, so the call can wrap textBlock. Deferring happens before the
// block joins a layout and is first asked for its height.
MarkdownTextBlock* MarkdownMessage::deferred(MarkdownTextBlock* block) const {
    if (m_deferLayout)
        block->deferLayout();
    return block;
}

MarkdownTextBlock* MarkdownMessage::textBlock(const QString& text, const QFont& font,
                                              qreal lineSpacing, const QString& marker,
                                              const QColor& backdrop, QWidget* parent) {
    return new MarkdownTextBlock(inlineText(text, m_isLight),
                                 markdownStyle(font, lineSpacing, marker, m_isLight, backdrop),
                                 m_onLink, parent);
}

std::optional<int> MarkdownMessage::measure(const QString& text, const Look& look, int width) {
    // The same threshold as in the constructor, applied to the whole text and not to single
    // blocks: a short paragraph in a long message is estimated too.
    const bool estimated = text.size() >= deferredLayoutLength;
    const auto textHeight = [&](const QString& source, const QFont& font, qreal lineSpacing,
                                const QString& marker) {
        const Inline rendered = inlineText(source, look.isLight);
        const MarkdownTextBlock::Style style = markdownStyle(
            font, lineSpacing, marker, look.isLight, ReadingColors::background(look.isLight));
        // The expected height is the one a deferred block reports before it is laid out: a
        // remembered height if there is one, otherwise an estimate.
        return estimated ? MarkdownTextBlock::expectedHeight(*rendered, style, width)
                         : MarkdownTextBlock::measure(*rendered, style, width);
    };
    using Kind = ReadingMarkdownBlock::Kind;
    int height = 0;
    int count = 0;
    for (const ReadingMarkdownBlock& block : *parsedBlocks(text)) {
        // Spacing goes between blocks only. Heights of 20, 40 and 30 give 20 + 6 + 40 + 6 + 30 =
        // 102.
        height += count++ > 0 ? markdownBlockSpacing : 0;
        switch (block.kind()) {
        case Kind::heading:
            // The top margin and the zero line spacing repeat what blockView gives a heading.
            height += markdownHeadingTop +
                      textHeight(block.text(), markdownHeadingFont(block.level()), 0, {});
            break;
        case Kind::code:
            // Code scrolls sideways instead of wrapping, so the width plays no part.
            height += CodeBlockView::heightFor(block.text());
            break;
        case Kind::bulleted:
        case Kind::numbered: {
            const QFont prose = BriefFont::prose(look.bodySize, QFont::Normal);
            for (qsizetype i = 0; i < block.items().size(); ++i) {
                const ReadingMarkdown::NumberedParts parts =
                    markdownListItemParts(block.items()[i], block.kind() == Kind::numbered);
                // Items are spaced like blocks, but by 3: three items of 20 make 66.
                height += (i > 0 ? markdownListSpacing : 0) +
                          textHeight(parts.text, prose, look.bodyLineSpacing, parts.marker);
            }
            break;
        }
        case Kind::table:
            // Tables are measured through their widget.
            return std::nullopt;
        case Kind::paragraph:
            height += textHeight(block.text(), markdownParagraphFont(look.bodySize),
                                 look.bodyLineSpacing, {});
            break;
        }
    }
    return height;
}

QWidget* MarkdownMessage::blockView(const ReadingMarkdownBlock& block) {
    using Kind = ReadingMarkdownBlock::Kind;
    switch (block.kind()) {
    case Kind::heading: {
        // The wrapper exists to hold the margin above the heading, which the text block itself
        // does not have.
        auto* const heading = new QWidget(this);
        auto* const column = markdownColumn(heading, 0);
        column->setContentsMargins(0, markdownHeadingTop, 0, 0);
        column->addWidget(deferred(textBlock(block.text(), markdownHeadingFont(block.level()), 0,
                                             {}, ReadingColors::background(m_isLight), heading)));
        heading->setObjectName(QStringLiteral("heading%1").arg(block.level()));
        return heading;
    }
    case Kind::code:
        return new CodeBlockView(block.text(), m_isLight, this);
    case Kind::bulleted:
        return listView(block.items(), false);
    case Kind::numbered:
        return listView(block.items(), true);
    case Kind::table:
        return new MarkdownTableView(
            block.headers(), block.rows(), m_isLight,
            [this](const QString& cell, bool header, QWidget* parent) {
                return textBlock(cell,
                                 BriefFont::prose(m_bodySize, header ? QFont::Bold : QFont::Normal),
                                 header ? 0 : m_bodyLineSpacing, {},
                                 MarkdownTableView::backdrop(m_isLight), parent);
            },
            this);
    case Kind::paragraph:
        // Paragraphs leave the switch for the return below.
        break;
    }
    return deferred(textBlock(block.text(), markdownParagraphFont(m_bodySize), m_bodyLineSpacing,
                              {}, ReadingColors::background(m_isLight), this));
}

// Each item is a text block of its own, so a selection stays within one item. The block draws the
// marker beside its text, which keeps the marker out of copied text.
QWidget* MarkdownMessage::listView(const QStringList& items, bool numbered) {
    auto* const list = new QWidget(this);
    list->setObjectName(numbered ? QStringLiteral("numberedList") : QStringLiteral("bulletedList"));
    auto* const column = markdownColumn(list, markdownListSpacing);
    const QFont prose = BriefFont::prose(m_bodySize, QFont::Normal);
    for (const QString& item : items) {
        const ReadingMarkdown::NumberedParts parts = markdownListItemParts(item, numbered);
        column->addWidget(deferred(textBlock(parts.text, prose, m_bodyLineSpacing, parts.marker,
                                             ReadingColors::background(m_isLight), list)));
    }
    return list;
}

} // namespace pelicarte
