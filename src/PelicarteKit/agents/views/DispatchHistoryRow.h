#pragma once

#include "PelicarteKit/agents/views/DispatchRoundedBox.h"

#include "PelicarteCore/dispatch/DispatchHistoryEntry.h"

#include <QColor>

class QLabel;

namespace pelicarte {

class DispatchLineLimitedLabel;

// One outcome of the Dispatch history: where the request went, the request (or why it went
// nowhere) and the router's reason. It takes no clicks and offers no menu.
class DispatchHistoryRow : public DispatchRoundedBox {
    Q_OBJECT

public:
    struct Outcome {
        QString symbolName;
        QColor color;
    };
    // The symbol and colour of the entry's kind: failed, new session or delivered.
    static Outcome outcome(const DispatchHistoryEntry& entry, const QPalette& palette);

    explicit DispatchHistoryRow(DispatchHistoryEntry entry, QWidget* parent = nullptr);

    const DispatchHistoryEntry& entry() const { return m_entry; }
    const QLabel* newBadge() const { return m_newBadge; }
    const DispatchLineLimitedLabel& requestLine() const { return *m_requestLine; }
    // None without a rationale to show.
    const DispatchLineLimitedLabel* rationaleLine() const { return m_rationaleLine; }

private:
    QWidget* makeTitleLine();

    const DispatchHistoryEntry m_entry;
    QLabel* m_newBadge = nullptr;
    DispatchLineLimitedLabel* m_requestLine = nullptr;
    DispatchLineLimitedLabel* m_rationaleLine = nullptr;
};

} // namespace pelicarte
