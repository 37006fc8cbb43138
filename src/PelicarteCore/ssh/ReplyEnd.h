#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace pelicarte {

// Whether a stream that comes in pieces split anywhere has come to the end of a reply: a closing
// line that holds a given text with at most a few bytes after it (a command's exit status). Only
// the stream's last bytes are looked at, so watching costs nothing per byte.
class ReplyEnd {
public:
    // At most this many bytes between the text and the line feed.
    static constexpr qsizetype trailingBytes = 4;

    explicit ReplyEnd(QByteArray text);

    // Takes the next piece: true when the stream now ends with the closing line. The watch then
    // starts over for the next reply.
    bool take(QByteArrayView piece);
    const QByteArray& text() const { return m_text; }

private:
    const QByteArray m_text;
    // The stream's last bytes, as many as the closing line may take up.
    QByteArray m_last;
};

} // namespace pelicarte
