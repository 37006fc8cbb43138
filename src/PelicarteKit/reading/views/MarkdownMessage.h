#pragma once

#include "PelicarteKit/reading/views/InlineText.h"
#include "PelicarteKit/reading/views/MarkdownTextBlock.h"

#include "PelicarteCore/model/LRUCache.h"
#include "PelicarteCore/reading/ReadingMarkdownBlock.h"

#include <QWidget>

#include <memory>

namespace pelicarte {

// One message text drawn as blocks: headings, paragraphs, lists, sideways-scrolling code and
// tables, 6 points apart. Parsing and inline rendering go through two process-wide caches.
class MarkdownMessage : public QWidget {
    Q_OBJECT

public:
    using Blocks = std::shared_ptr<const QList<ReadingMarkdownBlock>>;
    using Inline = std::shared_ptr<const InlineText>;

    struct InlineRenderKey {
        QString text;
        bool isLight = false;
        bool operator==(const InlineRenderKey&) const = default;
    };

    struct Look {
        bool isLight = false;
        qreal bodySize = 15;
        qreal bodyLineSpacing = 4;
    };

    static constexpr int cacheCapacity = 200;
    // From this length on, a text's headings, paragraphs and list items carry estimated heights
    // until the view reaches them.
    static constexpr qsizetype deferredLayoutLength = 1 << 15;

    MarkdownMessage(const QString& text, bool isLight, qreal bodySize, qreal bodyLineSpacing,
                    MarkdownTextBlock::LinkHandler onLink, QWidget* parent = nullptr);

    // The blocks of a text, parsed once while it stays among the 200 most recently used.
    static Blocks parsedBlocks(const QString& text);
    // The running text of a block, rendered once per appearance while it stays cached.
    static Inline inlineText(const QString& text, bool isLight);
    static LRUCache<QString, Blocks>& blockParseCache();
    static LRUCache<InlineRenderKey, Inline>& inlineRenderCache();

    // The height the text's blocks take at a width, laid out without widgets (estimated where a
    // long text defers them); none for a text with a table, which only its widget measures.
    static std::optional<int> measure(const QString& text, const Look& look, int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Lays out the deferred texts within [top, bottom) of the message at a width; returns how
    // much the texts that lay wholly above `above` grew, so a view can keep its place.
    qreal layOutRange(int width, qreal top, qreal bottom, qreal above);

private:
    QWidget* blockView(const ReadingMarkdownBlock& block);
    QWidget* listView(const QStringList& items, bool numbered);
    // A text block over the backdrop, the page's colour or a table's.
    MarkdownTextBlock* textBlock(const QString& text, const QFont& font, qreal lineSpacing,
                                 const QString& marker, const QColor& backdrop, QWidget* parent);
    MarkdownTextBlock* deferred(MarkdownTextBlock* block) const;

    bool m_isLight;
    bool m_deferLayout;
    qreal m_bodySize;
    qreal m_bodyLineSpacing;
    MarkdownTextBlock::LinkHandler m_onLink;
};

size_t qHash(const MarkdownMessage::InlineRenderKey& key, size_t seed = 0);

} // namespace pelicarte
