#include "PelicarteCore/dispatch/SessionRenameReconciler.h"

#include "PelicarteCore/dispatch/SessionOrganizer.h"
#include "PelicarteCore/model/SessionTitleFilter.h"
#include "PelicarteCore/status/ScreenText.h"

namespace pelicarte::SessionRenameReconciler {

namespace {

bool isGenericTitle(const QString& title) {
    return SessionOrganizer::genericAgentTitles().contains(title.toLower());
}

// The name goes in as typed, and a sanitised "/rename x" would hide the slash it types.
bool readsAsCommandOnceTyped(const QString& name) {
    return SessionOrganizer::readsAsCommand(name) ||
           SessionOrganizer::readsAsCommand(SessionOrganizer::sanitizeName(name));
}

} // namespace

std::optional<QString> nameToPush(const RenameFacts& facts) {
    if (!facts.supportsRename)
        return std::nullopt;
    const QString name = ScreenText::fullyTrimmed(facts.displayedName).toString();
    if (name.isEmpty() || name == SessionTitleFilter::friendlyFallback(facts.rawSessionName) ||
        isGenericTitle(name) || readsAsCommandOnceTyped(name))
        return std::nullopt;
    const QString liveTitle =
        ScreenText::fullyTrimmed(facts.agentLiveTitle.value_or(QString())).toString();
    if (liveTitle.isEmpty() || isGenericTitle(liveTitle))
        return name;
    return std::nullopt;
}

} // namespace pelicarte::SessionRenameReconciler
