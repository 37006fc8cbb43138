#include "PelicarteCore/status/SessionActivityBanner.h"

namespace pelicarte {

namespace {

struct SessionActivityBannerWording {
    const char* titleSuffix;
    const char* sentence;
};

SessionActivityBannerWording sessionActivityBannerWording(SessionActivityBanner::Kind kind) {
    using Kind = SessionActivityBanner::Kind;
    switch (kind) {
    case Kind::ready:
        return {" is ready for you", "Finished \u2014 ready for your next instruction."};
    case Kind::stuck:
        return {" looks stuck", "Hasn't shown any new output for a while while working."};
    case Kind::stopped:
        return {" stopped",
                "Its agent exited \u2014 click to reopen and pick the conversation back up."};
    case Kind::needsDecision:
        return {" needs your approval",
                "The agent paused to ask you something \u2014 click to review and respond."};
    }
    return {"", ""};
}

} // namespace

SessionActivityBanner SessionActivityBanner::forActivity(
    Kind kind, const QString& name, const std::optional<QString>& headline,
    const std::optional<QString>& serverLabel, const std::optional<SessionWindowKey>& target) {
    const SessionActivityBannerWording wording = sessionActivityBannerWording(kind);
    const QString sentence = QString::fromUtf8(wording.sentence);
    QString detail = sentence;
    if (headline)
        // A finished turn's last line says more than the fixed sentence.
        detail =
            kind == Kind::ready ? *headline : sentence + QStringLiteral(" Last line: ") + *headline;
    return {QUuid::createUuid(), kind,  name + QString::fromUtf8(wording.titleSuffix), detail,
            serverLabel,         target};
}

SessionActivityBanner::Kind SessionActivityBanner::kindOf(SessionActivityNotifier::Event event) {
    switch (event) {
    case SessionActivityNotifier::Event::becameReady:
        return Kind::ready;
    case SessionActivityNotifier::Event::becameStuck:
        return Kind::stuck;
    case SessionActivityNotifier::Event::agentExited:
        return Kind::stopped;
    case SessionActivityNotifier::Event::becameAwaitingDecision:
        return Kind::needsDecision;
    }
    return Kind::ready;
}

} // namespace pelicarte
