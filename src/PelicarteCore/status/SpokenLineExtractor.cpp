/*
 * Splits a pane's byte stream one byte at a time into display bytes, spoken lines and voice-mode
 * controls. The current mode, the count of marker bytes matched and the two body buffers live in
 * members, so a tag cut anywhere between chunks resumes with the next call. Text leads to openTag
 * once the marker is complete; a bare tag leads on to content, and any other ending goes back to
 * text through reset. Held bytes reach the display only when a match fails, a limit is hit or
 * flushPending is called.
 */
#include "PelicarteCore/status/SpokenLineExtractor.h"

#include "PelicarteCore/status/ScreenText.h"

#include <cstring>

namespace pelicarte {

namespace {

constexpr QByteArrayView openingMarker = "<<x-speak";
constexpr QByteArrayView tagEnd = ">>";
constexpr QByteArrayView closingTag = "<</x-speak>>";
// Counts the bytes after the marker, including the closing ">>"; a tag not closed by its 97th such
// byte is released as plain text.
constexpr qsizetype tagBodyLimit = 97;
constexpr qsizetype contentLimit = 4096;

// Largest k such that the last k pending bytes are the marker's first k bytes.
int markerOverlap(QByteArrayView pending) {
    // Longest overlap first, so no possible tag start is lost: for pending "<<<" three bytes fail
    // against "<<x", two match "<<", and only the first "<" has to be shown.
    for (qsizetype k = qMin(openingMarker.size(), pending.size()); k > 0; --k) {
        if (pending.last(k) == openingMarker.first(k))
            return static_cast<int>(k);
    }
    return 0;
}

// Decodes only once the whole content is gathered, so a UTF-8 sequence split between chunks stays
// intact.
QString cleanSpokenLine(const QByteArray& bytes) {
    const QString text =
        ScreenText::stripEscapes(QString::fromUtf8(bytes), ScreenText::OscEnd::stringTerminator);
    return ScreenText::collapseWhitespace(text);
}

} // namespace

SpokenLineExtractor::Output SpokenLineExtractor::process(const QByteArray& chunk) {
    Output out;
    out.display.reserve(chunk.size());
    const char* data = chunk.constData();
    const qsizetype size = chunk.size();
    qsizetype i = 0;
    while (i < size) {
        // Plain text with nothing held back: copy up to the next "<" in one go.
        if (mode == Mode::text && prefixMatch == 0) {
            const void* found = std::memchr(data + i, '<', static_cast<std::size_t>(size - i));
            const qsizetype next = found ? static_cast<const char*>(found) - data : size;
            out.display.append(data + i, next - i);
            i = next;
            if (i == size)
                break;
        }
        switch (mode) {
        case Mode::text:
            stepText(data[i], out);
            break;
        case Mode::openTag:
            stepOpenTag(data[i], out);
            break;
        case Mode::content:
            stepContent(data[i], out);
            break;
        }
        ++i;
    }
    return out;
}

void SpokenLineExtractor::stepText(char byte, Output& out) {
    if (prefixMatch == 0) {
        if (byte == openingMarker[0])
            prefixMatch = 1;
        else
            out.display.append(byte);
        return;
    }
    if (prefixMatch < openingMarker.size() && byte == openingMarker[prefixMatch]) {
        ++prefixMatch;
    } else {
        // The matched bytes were never stored: the count alone rebuilds them from the marker. The
        // failing byte joins them because it may itself begin a new marker.
        QByteArray pending = openingMarker.first(prefixMatch).toByteArray();
        pending.append(byte);
        prefixMatch = markerOverlap(pending);
        out.display.append(pending.first(pending.size() - prefixMatch));
    }
    if (prefixMatch == openingMarker.size()) {
        mode = Mode::openTag;
        prefixMatch = 0;
        tagBody.clear();
    }
}

void SpokenLineExtractor::stepOpenTag(char byte, Output& out) {
    tagBody.append(byte);
    // Tested before the limit below, so a tag whose ">>" ends exactly at the limit still counts.
    if (tagBody.endsWith(tagEnd)) {
        const QByteArray attributes = tagBody.chopped(tagEnd.size());
        // Only a tag without attributes opens spoken content; one with attributes is complete in
        // itself and is swallowed, even when it names no known switch.
        if (attributes.isEmpty()) {
            mode = Mode::content;
            tagBody.clear();
            contentBody.clear();
            return;
        }
        const QString text = ScreenText::trimmed(QString::fromUtf8(attributes)).toString();
        if (text.contains(u"speech=on"))
            out.controls.append(Control::speechOn);
        else if (text.contains(u"speech=off"))
            out.controls.append(Control::speechOff);
        reset();
        return;
    }
    if (tagBody.size() >= tagBodyLimit) {
        out.display.append(openingMarker.data(), openingMarker.size());
        out.display.append(tagBody);
        reset();
    }
}

void SpokenLineExtractor::stepContent(char byte, Output& out) {
    contentBody.append(byte);
    // The whole buffer end is compared, so a closing tag split across chunks is still found.
    if (contentBody.endsWith(closingTag)) {
        const QString line = cleanSpokenLine(contentBody.chopped(closingTag.size()));
        if (!line.isEmpty())
            out.spoken.append(line);
        reset();
        return;
    }
    if (contentBody.size() > contentLimit) {
        // The opening tag was swallowed on entering this mode, so it is put back ahead of the
        // content to give the display the original bytes.
        out.display.append(openingMarker.data(), openingMarker.size());
        out.display.append(tagEnd.data(), tagEnd.size());
        out.display.append(contentBody);
        reset();
    }
}

QByteArray SpokenLineExtractor::flushPending() {
    QByteArray held;
    switch (mode) {
    case Mode::text:
        held = openingMarker.first(prefixMatch).toByteArray();
        break;
    case Mode::openTag:
        held = openingMarker.toByteArray() + tagBody;
        break;
    case Mode::content:
        held = openingMarker.toByteArray() + tagEnd.toByteArray() + contentBody;
        break;
    }
    // Must follow the switch, since it clears the very state that held is built from.
    reset();
    return held;
}

void SpokenLineExtractor::reset() {
    mode = Mode::text;
    prefixMatch = 0;
    tagBody.clear();
    contentBody.clear();
}

} // namespace pelicarte
