// Dispatch destinations, tags, tag memberships and canned prompts.
#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/curation/CuratedLists.h"
#include "PelicarteKit/curation/ListSaving.h"

#include "PelicarteCore/model/CannedPromptSeed.h"
#include "PelicarteCore/persistence/AppPaths.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace pelicarte {

namespace {

// Each name ties a list's failures to a source of its own, so the report of one list is told apart
// from another's.
const QString destinationsSource = QStringLiteral("dispatchDestinations");
const QString tagsSource = QStringLiteral("tags");
const QString sessionTagsSource = QStringLiteral("sessionTags");
const QString cannedPromptsSource = QStringLiteral("cannedPrompts");

template <typename Entry> auto withId(const QUuid& id) {
    return [id](const Entry& entry) { return entry.id == id; };
}

} // namespace

Curation::Curation(Sources sources) : m_sources(std::move(sources)) {}

// ---- Loading ----

void Curation::loadDispatchDestinations() {
    // Sorted here rather than trusting the stored order; the toggle below relies on it when it
    // puts a new destination in front.
    if (auto list = curatedlists::storedOrEmpty(m_sources.destinationsStore))
        m_dispatchDestinations.set(
            curatedlists::newestFirst(std::move(*list), &DispatchDestination::markedAt));
}

void Curation::loadTags() {
    if (auto list = curatedlists::storedOrEmpty(m_sources.tagStore))
        m_tags.set(std::move(*list));
    // Read on its own, so an absent tag store does not keep the memberships from loading.
    if (auto list = curatedlists::storedOrEmpty(m_sources.sessionTagsStore))
        m_sessionTags.set(std::move(*list));
}

void Curation::loadCannedPrompts() {
    const auto& store = m_sources.cannedPromptsStore;
    const std::optional<QList<CannedPrompt>> loaded = curatedlists::loadedList(store);
    // No store and an unreadable one both end here. The starter prompts are shown but not written,
    // so a file that failed to load is not overwritten by them.
    if (!loaded) {
        m_cannedPrompts.set(CannedPromptSeed::starter());
        return;
    }
    // A user who deleted every prompt keeps an empty library: only a missing file is seeded.
    bool fileExists = false;
    // When the path cannot be had, fileExists stays false and an empty list counts as never
    // stored.
    try {
        fileExists = QFileInfo::exists(AppPaths::applicationSupport() + QLatin1Char('/') +
                                       QLatin1String(AppPaths::cannedPromptsFileName));
    } catch (const std::exception&) {
    }
    if (!loaded->isEmpty() || fileExists) {
        m_cannedPrompts.set(*loaded);
        return;
    }
    m_cannedPrompts.set(CannedPromptSeed::starter());
    // The store is not null here: without one, loaded would have had no value.
    curatedlists::saveSeed(store, m_cannedPrompts.get());
}

// ---- Dispatch destinations ----

bool Curation::isDispatchDestination(const QUuid& serverId, const QString& sessionName,
                                     const std::optional<QString>& socketName) const {
    const QList<DispatchDestination>& list = m_dispatchDestinations.get();
    return std::any_of(
        list.cbegin(), list.cend(),
        curatedlists::sameSessionAs<DispatchDestination>(serverId, sessionName, socketName));
}

void Curation::toggleDispatchDestination(const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName) {
    const QDateTime now = m_sources.clock.now();
    // removeIf tells how many entries went. One or more means the session was marked and is now
    // unmarked; 0 means it was not marked, so it goes to the front, where the newest belongs.
    m_dispatchDestinations.modify([&](QList<DispatchDestination>& list) {
        if (list.removeIf(curatedlists::sameSessionAs<DispatchDestination>(serverId, sessionName,
                                                                           socketName)) == 0)
            list.prepend(DispatchDestination{serverId, sessionName, socketName, now});
    });
    saveDispatchDestinations();
}

void Curation::saveDispatchDestinations() {
    // Without a store writerOf gives a null writer, which saveList takes as nothing to do. The
    // prefix ends in a colon and a space because the error's text follows it.
    m_sources.saves.saveList(
        destinationsSource, QStringLiteral("Couldn't save your Dispatch destinations: "),
        curatedlists::writerOf(m_sources.destinationsStore, m_dispatchDestinations.get()));
}

// ---- Tags ----

std::optional<Tag> Curation::createTag(const QString& name, TagColor color) {
    // A name of blanks only counts as empty, and "  ops " is kept as "ops".
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const Tag tag{QUuid::createUuid(), trimmed, color, m_sources.clock.now()};
    m_tags.modify([&](QList<Tag>& list) { list.append(tag); });
    saveTags();
    return tag;
}

void Curation::renameTag(const QUuid& id, const QString& name) {
    const QString trimmed = name.trimmed();
    const QList<Tag>& current = m_tags.get();
    const auto found = std::find_if(current.cbegin(), current.cend(), withId<Tag>(id));
    if (trimmed.isEmpty() || found == current.cend())
        return;
    // An index and not the iterator, because the list may detach when it is opened for writing,
    // and found would then point into the old data.
    const qsizetype index = found - current.cbegin();
    m_tags.modify([&](QList<Tag>& list) { list[index].name = trimmed; });
    saveTags();
}

void Curation::recolorTag(const QUuid& id, TagColor color) {
    const QList<Tag>& current = m_tags.get();
    const auto found = std::find_if(current.cbegin(), current.cend(), withId<Tag>(id));
    if (found == current.cend())
        return;
    const qsizetype index = found - current.cbegin();
    m_tags.modify([&](QList<Tag>& list) { list[index].color = color; });
    saveTags();
}

void Curation::deleteTag(const QUuid& id) {
    // The memberships have to go with the tag, or they would keep naming an id that no tag has.
    m_tags.modify([&](QList<Tag>& list) { list.removeIf(withId<Tag>(id)); });
    m_sessionTags.modify([&](QList<SessionTag>& list) {
        list.removeIf([&](const SessionTag& membership) { return membership.tagId == id; });
    });
    saveTags();
    saveSessionTags();
}

QList<Tag> Curation::tagsForSession(const QUuid& serverId, const QString& sessionName,
                                    const std::optional<QString>& socketName) const {
    // The ids are gathered first and the tag list is walked after. That gives the tag list's
    // order, and a tag shows once even if two memberships name it. A membership whose tag is not
    // in the list adds nothing.
    QSet<QUuid> ids;
    for (const SessionTag& membership : m_sessionTags.get())
        if (curatedlists::isSameSession(membership, serverId, sessionName, socketName))
            ids.insert(membership.tagId);
    QList<Tag> result;
    for (const Tag& tag : m_tags.get())
        if (ids.contains(tag.id))
            result.append(tag);
    return result;
}

bool Curation::sessionHasTag(const QUuid& tagId, const QUuid& serverId, const QString& sessionName,
                             const std::optional<QString>& socketName) const {
    const QList<SessionTag>& list = m_sessionTags.get();
    const auto sameSession =
        curatedlists::sameSessionAs<SessionTag>(serverId, sessionName, socketName);
    return std::any_of(list.cbegin(), list.cend(), [&](const SessionTag& membership) {
        return membership.tagId == tagId && sameSession(membership);
    });
}

void Curation::toggleTag(const QUuid& tagId, const QUuid& serverId, const QString& sessionName,
                         const std::optional<QString>& socketName) {
    const QDateTime now = m_sources.clock.now();
    m_sessionTags.modify([&](QList<SessionTag>& list) {
        const auto sameSession =
            curatedlists::sameSessionAs<SessionTag>(serverId, sessionName, socketName);
        // Tag and session must match in the same membership, so the session's other tags and the
        // tag's other sessions stay. When nothing was removed the tag was off, and a membership is
        // added.
        if (list.removeIf([&](const SessionTag& membership) {
                return membership.tagId == tagId && sameSession(membership);
            }) == 0)
            list.append(SessionTag{tagId, serverId, sessionName, socketName, now});
    });
    saveSessionTags();
}

void Curation::saveTags() {
    m_sources.saves.saveList(tagsSource, QStringLiteral("Couldn't save your tags: "),
                             curatedlists::writerOf(m_sources.tagStore, m_tags.get()));
}

void Curation::saveSessionTags() {
    m_sources.saves.saveList(
        sessionTagsSource, QStringLiteral("Couldn't save the tag membership list: "),
        curatedlists::writerOf(m_sources.sessionTagsStore, m_sessionTags.get()));
}

void Curation::replaceTags(QList<Tag> tags) {
    m_tags.set(std::move(tags));
}

// ---- Canned prompts ----

std::optional<CannedPrompt> Curation::createCannedPrompt(const QString& label,
                                                         const QString& body) {
    const QString trimmed = label.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Only the label is trimmed and must not be empty; the body is kept exactly as given and may
    // be empty.
    const CannedPrompt prompt{QUuid::createUuid(), trimmed, body, m_sources.clock.now()};
    m_cannedPrompts.modify([&](QList<CannedPrompt>& list) { list.append(prompt); });
    saveCannedPrompts();
    return prompt;
}

void Curation::updateCannedPrompt(const QUuid& id, const QString& label, const QString& body) {
    const QString trimmed = label.trimmed();
    const QList<CannedPrompt>& prompts = m_cannedPrompts.get();
    const auto found = std::find_if(prompts.cbegin(), prompts.cend(), withId<CannedPrompt>(id));
    if (trimmed.isEmpty() || found == prompts.cend())
        return;
    const qsizetype index = found - prompts.cbegin();
    // Label and body change within one modify, so no step in between publishes the new label with
    // the old body.
    m_cannedPrompts.modify([&](QList<CannedPrompt>& list) {
        list[index].label = trimmed;
        list[index].body = body;
    });
    saveCannedPrompts();
}

// An unknown id removes nothing, yet the list is still written.
void Curation::deleteCannedPrompt(const QUuid& id) {
    m_cannedPrompts.modify(
        [&](QList<CannedPrompt>& list) { list.removeIf(withId<CannedPrompt>(id)); });
    saveCannedPrompts();
}

void Curation::moveCannedPrompt(const QList<qsizetype>& from, qsizetype destination) {
    m_cannedPrompts.modify([&](QList<CannedPrompt>& list) {
        const qsizetype count = list.size();
        // One flag for each position, so a position given twice moves its prompt once, and the
        // order of from does not matter.
        QList<bool> moving(count, false);
        for (const qsizetype index : from)
            if (index >= 0 && index < count)
                moving[index] = true;
        // A target equal to count is valid and means the end of the list.
        const qsizetype target = std::clamp<qsizetype>(destination, 0, count);
        // One pass splits the list in three, each part keeping its order. With A B C D, from
        // holding 0 and destination 3, moved gets A, before gets B and C (positions 1 and 2 are
        // below 3) and after gets D, which joins to B C A D. Positions are those of the old list,
        // so the target needs no shift for the removed A.
        QList<CannedPrompt> moved;
        QList<CannedPrompt> before;
        QList<CannedPrompt> after;
        for (qsizetype index = 0; index < count; ++index)
            (moving[index] ? moved : index < target ? before : after).append(list[index]);
        list = before + moved + after;
    });
    saveCannedPrompts();
}

void Curation::saveCannedPrompts() {
    m_sources.saves.saveList(
        cannedPromptsSource, QStringLiteral("Couldn't save your prompts: "),
        curatedlists::writerOf(m_sources.cannedPromptsStore, m_cannedPrompts.get()));
}

void Curation::replaceCannedPrompts(QList<CannedPrompt> prompts) {
    m_cannedPrompts.set(std::move(prompts));
}

} // namespace pelicarte
