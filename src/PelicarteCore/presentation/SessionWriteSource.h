#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace pelicarte {

// What started an operation that writes a server's session list. Coded as the case name.
enum class SessionWriteSource { newTerminal, recovery, doSomethingForMe, refresh, unspecified };

QString sessionWriteSourceText(SessionWriteSource source);
// Nothing for any text but the five names.
std::optional<SessionWriteSource> sessionWriteSourceFromText(const QString& text);

inline size_t qHash(SessionWriteSource source, size_t seed = 0) {
    return ::qHash(static_cast<int>(source), seed);
}

} // namespace pelicarte
