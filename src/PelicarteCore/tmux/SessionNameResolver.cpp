/*
 * Picks a session's display name by trying sources in a fixed order and returning the first
 * acceptable one, trimmed.
 */
#include "PelicarteCore/tmux/SessionNameResolver.h"

#include "PelicarteCore/model/SessionTitleFilter.h"

namespace pelicarte::SessionNameResolver {

namespace {

// Absent and blank text both come out empty, so callers need one test.
QString trimmed(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

} // namespace

QString resolve(const Inputs& inputs, const std::function<bool(const QString&)>& isUsefulTitle) {
    // This label skips the isUsefulTitle test that the titles below must pass.
    if (const QString label = trimmed(inputs.assistantLabel); !label.isEmpty())
        return label;
    // The order of this list is the precedence.
    for (const auto* title : {&inputs.liveTitle, &inputs.sharedLiveTitle, &inputs.cachedTitle,
                              &inputs.paneTitle, &inputs.restoredTitle}) {
        const QString candidate = trimmed(*title);
        if (!candidate.isEmpty() && isUsefulTitle(candidate))
            return candidate;
    }
    const QString fallback = SessionTitleFilter::friendlyFallback(inputs.sessionName);
    if (isUsefulTitle(fallback))
        return fallback;
    if (const QString agent = trimmed(inputs.fallbackAgentLabel); !agent.isEmpty())
        return agent;
    // Returned even though isUsefulTitle refused it, as nothing else is left.
    return fallback;
}

} // namespace pelicarte::SessionNameResolver
