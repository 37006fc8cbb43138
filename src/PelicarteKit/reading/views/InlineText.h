#pragma once

#include <QList>
#include <QString>
#include <QTextLayout>
#include <QUrl>

namespace pelicarte {

// One running text ready to lay out: the plain characters and the formats over them. Links carry
// their destination in the format's anchor and again in `links` for hit tests.
struct InlineText {
    struct Link {
        int start = 0;
        int length = 0;
        QUrl destination;
    };

    QString text;
    QList<QTextLayout::FormatRange> formats;
    QList<Link> links;

    // The link under a character position, if any.
    const Link* linkAt(int position) const;

    // Markdown source to running text: the reading rewrites, then md4c's inline syntax only, with
    // code spans in the code colours of the appearance. Never reads HTML; loads nothing.
    static InlineText render(const QString& source, bool isLight);
    // Puts a backslash before each line-start marker CommonMark would read as a block, and keeps
    // leading blanks, so the whole source is one paragraph.
    static QString escapeBlockMarkers(const QString& source);
    // An HTML entity as md4c hands it over ("&amp;", "&#38;", "&#x26;"); unknown ones as written.
    static QString decodeEntity(QStringView entity);
};

} // namespace pelicarte
