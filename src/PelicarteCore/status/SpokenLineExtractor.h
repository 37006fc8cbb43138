#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace pelicarte {

// Sits in a pane's byte stream before the terminal: removes speech tags and their content from
// the display, hands back the enclosed sentences as spoken lines and reports voice-mode switches.
// Tags may be split across chunks anyhow; bytes of a tag that may still be starting are held back
// and released unchanged when they turn out not to be one.
struct SpokenLineExtractor {
    enum class Mode { text, openTag, content };
    enum class Control { speechOn, speechOff };

    struct Output {
        QByteArray display;
        QStringList spoken;
        QList<Control> controls;
        bool operator==(const Output&) const = default;
    };

    Mode mode = Mode::text;
    int prefixMatch = 0;
    QByteArray tagBody;
    QByteArray contentBody;

    Output process(const QByteArray& chunk);
    // Every held-back byte; the extractor starts afresh.
    QByteArray flushPending();

private:
    void stepText(char byte, Output& out);
    void stepOpenTag(char byte, Output& out);
    void stepContent(char byte, Output& out);
    void reset();
};

} // namespace pelicarte
