#pragma once

#include "PelicarteCore/channel/ScreenDrawAccumulator.h"

#include <QByteArray>
#include <QString>

namespace pelicarte {

// The attach is typed into the server's login shell, so the terminal first shows that shell's
// greeting, its prompt and the echo of the typed line. The line prints a marker as it runs; the
// filter holds back everything before it, so the pane shows only what tmux draws, and tells when
// tmux has drawn, which is when it reads keys as keys. Output that never brings the marker (a
// shell that could not run the line, an ssh failure banner) is let through once the stream ends
// or grows past a bound. Not thread-safe: its pump owns it.
class TmuxAttachPreambleFilter {
public:
    static constexpr qsizetype heldLimit = 256 * 1024;

    // The shell command that prints the marker; its echo does not contain the marker's bytes.
    static QString markerCommand();
    // The bytes it prints.
    static QByteArray marker();

    // The part of chunk that is past the preamble (all of it once the marker has been seen).
    QByteArray pass(const QByteArray& chunk);
    // What is still held, handed out because the stream ended.
    QByteArray release();
    // Whether tmux has drawn its screen since the marker (or the filter gave up waiting for it).
    bool drew() const;

private:
    QByteArray m_held;
    bool m_passing = false;
    bool m_gaveUp = false;
    ScreenDrawAccumulator m_draw;
};

} // namespace pelicarte
