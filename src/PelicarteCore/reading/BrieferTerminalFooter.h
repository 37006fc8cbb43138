#pragma once

#include "PelicarteCore/reading/ReadingTodo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Takes apart what a coding agent draws around the conversation at the bottom of its pane: the
// input box with its rules, the prompt line, mode and hint lines, the working spinner, the to-do
// panel and the tmux status bar.
namespace pelicarte::BrieferTerminalFooter {

struct Cleaned {
    QString text;
    bool isWorking = false; // a working spinner was among the removed lines
    bool operator==(const Cleaned&) const = default;
};

// The tail without its footer; a tail with no input box, prompt or hint line comes back whole.
Cleaned strip(QStringView tail);
// The bottom-most run of to-do panel lines, ids counting from 0.
QList<ReadingTodo> extractTodos(QStringView collapsed);
// The messages queued inside the input box, each joined onto one line.
QStringList extractQueuedMessages(QStringView tail);

} // namespace pelicarte::BrieferTerminalFooter
