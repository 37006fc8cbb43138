#pragma once

#include "PelicarteCore/reading/InlineMarkdownLink.h"
#include "PelicarteCore/reading/MarkdownCharacters.h"
#include "PelicarteCore/reading/ReadingMarkdownBlock.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

// The text tools of the reading view: a small block parser for agents' messages, and the inline
// rewriting that links bare addresses and absolute paths and keeps underscores inside words from
// reading as emphasis. Pure; callable from any thread.
namespace pelicarte::ReadingMarkdown {

// The scheme of the links that open a file from the reading view.
inline constexpr QStringView openScheme = u"pelicarte-open";
inline constexpr QStringView openLinkPrefix = u"pelicarte-open://open";

// The top-level domains a bare host name is linked for.
const QSet<QString>& linkableTLDs();

QList<ReadingMarkdownBlock> parseBlocks(const QString& text);

struct NumberedParts {
    QString marker;
    QString text;
    bool operator==(const NumberedParts&) const = default;
};
// The number as the agent wrote it, with its delimiter, and the item's text.
NumberedParts numberedDisplayParts(const QString& item);

QString linkifyBareURLs(const QString& text);
QString linkifyAbsolutePaths(const QString& text);
bool isLinkableAbsolutePath(QStringView path);
QString openURLString(const QString& path);
QString escapeIntraWordUnderscores(const QString& text);

// Single questions; a walk that asks at many positions of one text keeps an
// InlineMarkdownScanner instead.
std::optional<qsizetype> inlineCodeSpanEnd(const MarkdownCharacters& characters, qsizetype from);
std::optional<InlineMarkdownLink> inlineMarkdownLink(const MarkdownCharacters& characters,
                                                     qsizetype from);

} // namespace pelicarte::ReadingMarkdown
