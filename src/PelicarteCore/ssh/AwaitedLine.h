#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace pelicarte {

// Watches a stream that comes in pieces split anywhere for the end of the line that holds a
// given text (a reply's closing line), without keeping what it has seen.
class AwaitedLine {
public:
    explicit AwaitedLine(QByteArray text);

    // Takes the next piece: true when the text, and a line feed after it, have come by its end.
    // The watch then starts over for the next line.
    bool take(QByteArrayView piece);
    const QByteArray& text() const { return m_text; }

private:
    // Where the line feed is looked for in a piece: after the text, once the text has come.
    qsizetype searchFrom(QByteArrayView piece);

    const QByteArray m_text;
    // The last bytes taken, fewer than the text: the start of the text they may hold.
    QByteArray m_carry;
    bool m_textCame = false;
};

} // namespace pelicarte
