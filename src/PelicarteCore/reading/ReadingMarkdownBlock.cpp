/*
 * Gives each kind of block a named factory that fills only the fields its kind uses and hands them
 * to the one private constructor, so the rest stay zero or empty.
 */
#include "PelicarteCore/reading/ReadingMarkdownBlock.h"

namespace pelicarte {

ReadingMarkdownBlock::ReadingMarkdownBlock(Kind kind, int level, QString text, QStringList items,
                                           QList<QStringList> rows)
    : m_kind(kind), m_level(level), m_text(std::move(text)), m_items(std::move(items)),
      m_rows(std::move(rows)) {}

// The level is stored as given, so the caller has to keep it within 1 to 3.
ReadingMarkdownBlock ReadingMarkdownBlock::heading(int level, QString text) {
    return {Kind::heading, level, std::move(text), {}, {}};
}

ReadingMarkdownBlock ReadingMarkdownBlock::code(QString text) {
    return {Kind::code, 0, std::move(text), {}, {}};
}

ReadingMarkdownBlock ReadingMarkdownBlock::bulleted(QStringList items) {
    return {Kind::bulleted, 0, {}, std::move(items), {}};
}

ReadingMarkdownBlock ReadingMarkdownBlock::numbered(QStringList items) {
    return {Kind::numbered, 0, {}, std::move(items), {}};
}

// The header cells go into the items field, which is why items() and headers() return the same
// list.
ReadingMarkdownBlock ReadingMarkdownBlock::table(QStringList headers, QList<QStringList> rows) {
    return {Kind::table, 0, {}, std::move(headers), std::move(rows)};
}

ReadingMarkdownBlock ReadingMarkdownBlock::paragraph(QString text) {
    return {Kind::paragraph, 0, std::move(text), {}, {}};
}

} // namespace pelicarte
