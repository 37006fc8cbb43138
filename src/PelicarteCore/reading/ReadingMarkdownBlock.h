#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace pelicarte {

// One block of an agent's message as the reading view lays it out. There is no case for quotes,
// rules or images: such lines stay paragraph text.
class ReadingMarkdownBlock {
public:
    enum class Kind { heading, code, bulleted, numbered, table, paragraph };

    static ReadingMarkdownBlock heading(int level, QString text);
    static ReadingMarkdownBlock code(QString text);
    static ReadingMarkdownBlock bulleted(QStringList items);
    // Each item is its marker (digits and delimiter), one space and its text.
    static ReadingMarkdownBlock numbered(QStringList items);
    // Every row has as many cells as the header.
    static ReadingMarkdownBlock table(QStringList headers, QList<QStringList> rows);
    static ReadingMarkdownBlock paragraph(QString text);

    Kind kind() const { return m_kind; }
    // 1 to 3 for a heading, 0 otherwise.
    int level() const { return m_level; }
    // The heading's, code block's or paragraph's text.
    const QString& text() const { return m_text; }
    // List items, or a table's header cells.
    const QStringList& items() const { return m_items; }
    const QStringList& headers() const { return m_items; }
    const QList<QStringList>& rows() const { return m_rows; }

    bool operator==(const ReadingMarkdownBlock&) const = default;

private:
    ReadingMarkdownBlock(Kind kind, int level, QString text, QStringList items,
                         QList<QStringList> rows);

    Kind m_kind;
    int m_level;
    QString m_text;
    QStringList m_items;
    QList<QStringList> m_rows;
};

} // namespace pelicarte
