#pragma once

#include "PelicarteCore/diagnostics/TelemetryEvent.h"

#include <QHash>
#include <QList>
#include <QString>

namespace pelicarte {

// Scrubs events before they are queued: names of the user's machines and accounts become neutral
// placeholders, then secrets, addresses and over-long texts go. Main thread, like its reporter.
class TelemetrySanitizer {
public:
    struct Placeholder {
        QString needle;
        QString replacement;
        bool operator==(const Placeholder&) const = default;
    };

    // Needles shorter than 3 characters are ignored.
    void addPlaceholder(const QString& needle, const QString& replacement);
    // Either name may be empty; each new name (letter case aside) gets the next number.
    void registerSensitiveIdentity(const QString& hostname, const QString& username);
    // A tmux session's name names a user's project as much as a server's does: "session-" and
    // the next number, registered from the event's "session" context before it is cleaned.
    void registerSessionName(const QString& name);
    static constexpr const char* sessionContextKey = "session";
    TelemetryEvent sanitized(const TelemetryEvent& event) const;

    // Longest needle first.
    const QList<Placeholder>& placeholders() const { return m_placeholders; }

    static QString redactNetworkIdentifiers(const QString& text);
    // Shrinks context values, then context entries, then detail and message until the encoding
    // fits; the last resort may still exceed a tiny budget.
    static TelemetryEvent fittedToSingleEventBudget(const TelemetryEvent& event,
                                                    qsizetype maxBytes);

    static constexpr qsizetype singleEventBudget = 24576;
    static constexpr int textCap = 4000;

private:
    void registerName(const QString& name, QHash<QString, int>& index, const QString& prefix);
    QString cleaned(const QString& text) const;

    QList<Placeholder> m_placeholders;
    QHash<QString, int> m_hostPlaceholderIndex;
    QHash<QString, int> m_userPlaceholderIndex;
    QHash<QString, int> m_sessionPlaceholderIndex;
};

} // namespace pelicarte
