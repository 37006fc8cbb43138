/*
 * Builds, compares, hashes and labels the destinations of the detail column. Each maker pairs a
 * case with the one payload type that case uses, and the constructor is private, so the accessors
 * can go by the payload's type alone. The label and the hash start from the case and then add the
 * payload. The last function decides whether a requested destination is pushed or is already on
 * screen.
 */
#include "PelicarteKit/navigation/SidebarSelection.h"

#include "PelicarteCore/json/JsonCoding.h"

#include <QHashFunctions>

#include <array>

namespace pelicarte {

SidebarSelection SidebarSelection::server(const QUuid& id) {
    return {Case::server, id};
}
SidebarSelection SidebarSelection::workspace(const QUuid& id) {
    return {Case::workspace, id};
}
SidebarSelection SidebarSelection::settings() {
    return {Case::settings, std::monostate()};
}
SidebarSelection SidebarSelection::allWorkspaces() {
    return {Case::allWorkspaces, std::monostate()};
}
SidebarSelection SidebarSelection::performance() {
    return {Case::performance, std::monostate()};
}
SidebarSelection SidebarSelection::waitingForYouSummary() {
    return {Case::waitingForYouSummary, std::monostate()};
}
SidebarSelection SidebarSelection::workspaceOverview(const QUuid& id) {
    return {Case::workspaceOverview, id};
}
SidebarSelection SidebarSelection::groupOverview(PseudoWorkspaceKind kind) {
    return {Case::groupOverview, kind};
}
SidebarSelection SidebarSelection::session(const SessionNavigationTarget& target) {
    return {Case::session, target};
}

// Nothing here checks that the payload fits the case; the makers above keep that rule. A new case
// needs a maker with the right payload, or id(), group() and target() return none for it.
SidebarSelection::SidebarSelection(Case kind, Payload payload)
    : m_case(kind), m_payload(std::move(payload)) {}
SidebarSelection::SidebarSelection(const SidebarSelection&) = default;
SidebarSelection::SidebarSelection(SidebarSelection&&) noexcept = default;
SidebarSelection& SidebarSelection::operator=(const SidebarSelection&) = default;
SidebarSelection& SidebarSelection::operator=(SidebarSelection&&) noexcept = default;
SidebarSelection::~SidebarSelection() = default;

bool SidebarSelection::operator==(const SidebarSelection&) const = default;

std::optional<QUuid> SidebarSelection::id() const {
    if (const auto* uuid = std::get_if<QUuid>(&m_payload))
        return *uuid;
    return std::nullopt;
}

std::optional<PseudoWorkspaceKind> SidebarSelection::group() const {
    if (const auto* kind = std::get_if<PseudoWorkspaceKind>(&m_payload))
        return *kind;
    return std::nullopt;
}

std::optional<SessionNavigationTarget> SidebarSelection::target() const {
    if (const auto* target = std::get_if<SessionNavigationTarget>(&m_payload))
        return *target;
    return std::nullopt;
}

QString SidebarSelection::diagnosticLabel() const {
    const auto withId = [this](const char* name) {
        // Takes the first eight characters of the id's text, enough to follow one server or
        // workspace through a log without writing the whole id.
        return QStringLiteral("%1(%2)").arg(QLatin1String(name),
                                            json::uuidText(id().value_or(QUuid())).left(8));
    };
    switch (m_case) {
    case Case::server:
        return withId("server");
    case Case::workspace:
        return withId("workspace");
    case Case::workspaceOverview:
        return withId("workspaceOverview");
    case Case::groupOverview:
        // The dereference relies on groupOverview() being the only maker of this case, and it
        // stores a kind.
        return QStringLiteral("groupOverview(%1)").arg(pseudoWorkspaceKindName(*group()));
    case Case::session:
        return QStringLiteral("session");
    case Case::settings:
        return QStringLiteral("settings");
    case Case::allWorkspaces:
        return QStringLiteral("allWorkspaces");
    case Case::performance:
        return QStringLiteral("performance");
    case Case::waitingForYouSummary:
        return QStringLiteral("waitingForYouSummary");
    }
    return {};
}

// Feeds the case's position, then the payload if there is one. For the same id x, server(x) mixes
// in 0 and workspace(x) mixes in 1 before the id; settings() has no payload and stops after its 2.
size_t qHash(const SidebarSelection& selection, size_t seed) {
    const QtPrivate::QHashCombine combine;
    seed = combine(seed, int(selection.kind()));
    if (const auto id = selection.id())
        return combine(seed, *id);
    if (const auto group = selection.group())
        return combine(seed, int(*group));
    if (const auto target = selection.target())
        return qHash(*target, seed);
    return seed;
}

QString pseudoWorkspaceKindName(PseudoWorkspaceKind kind) {
    // Indexed by the enum's value, so the order must follow PseudoWorkspaceKind. A twelfth kind
    // without a name here would make at() throw.
    static const std::array<const char*, 11> names{"attentionNeeded",
                                                   "rateLimited",
                                                   "waitingForYou",
                                                   "inProgress",
                                                   "starred",
                                                   "recentlyUsed",
                                                   "brokenConnections",
                                                   "detachedConversations",
                                                   "tags",
                                                   "otherTerminals",
                                                   "deputies"};
    return QLatin1String(names.at(size_t(kind)));
}

bool shouldAppendOnOpenSidebar(const SidebarSelection& selection, bool detailPathEmpty,
                               const std::optional<QUuid>& firstServerId) {
    if (!detailPathEmpty)
        return true;
    if (selection.kind() != SidebarSelection::Case::server)
        return true;
    // With an empty path and first server A, server(A) gives false because the root already shows
    // it, while server(B) gives true. Without a first server the answer is true.
    return !firstServerId || *firstServerId != selection.id();
}

} // namespace pelicarte
