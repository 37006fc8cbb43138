/*
 * Turns a write source into its text and back, with the switch as the single table of names.
 * Reading tries each listed source until one gives exactly the same text, upper and lower case
 * included.
 */
#include "PelicarteCore/presentation/SessionWriteSource.h"

#include <array>

namespace pelicarte {

namespace {

// A case missing here would still be written as text but never read back, because reading goes
// through this list alone.
constexpr std::array allSources{SessionWriteSource::newTerminal, SessionWriteSource::recovery,
                                SessionWriteSource::doSomethingForMe, SessionWriteSource::refresh,
                                SessionWriteSource::unspecified};

} // namespace

QString sessionWriteSourceText(SessionWriteSource source) {
    switch (source) {
    case SessionWriteSource::newTerminal:
        return QStringLiteral("newTerminal");
    case SessionWriteSource::recovery:
        return QStringLiteral("recovery");
    case SessionWriteSource::doSomethingForMe:
        return QStringLiteral("doSomethingForMe");
    case SessionWriteSource::refresh:
        return QStringLiteral("refresh");
    case SessionWriteSource::unspecified:
        break;
    }
    return QStringLiteral("unspecified");
}

std::optional<SessionWriteSource> sessionWriteSourceFromText(const QString& text) {
    for (const SessionWriteSource source : allSources) {
        if (sessionWriteSourceText(source) == text)
            return source;
    }
    return std::nullopt;
}

} // namespace pelicarte
