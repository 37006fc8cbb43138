// Dispatch destinations, tags, tag memberships and canned prompts.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/CuratedLists.h"
#include "PelicarteKit/model/Curation.h"

#include <algorithm>

namespace pelicarte {

namespace appmodelcuration {

const QString destinationsSource = QStringLiteral("dispatchDestinations");
const QString tagsSource = QStringLiteral("tags");
const QString sessionTagsSource = QStringLiteral("sessionTags");
const QString promptsSource = QStringLiteral("cannedPrompts");

template <typename Entry> auto withId(const QUuid& id) {
    return [id](const Entry& entry) { return entry.id == id; };
}

} // namespace appmodelcuration

void AppModel::saveCuratedList(const QString& source, const QString& prefix,
                               const std::function<void()>& write) {
    if (!write)
        return;
    try {
        write();
    } catch (const std::exception& error) {
        reportSaveFailure(source, prefix + QString::fromUtf8(error.what()) + QLatin1Char('.'));
        return;
    }
    noteSaveSucceeded(source);
}

// ---- Dispatch destinations ----

bool AppModel::isDispatchDestination(const QUuid& serverId, const QString& sessionName,
                                     const std::optional<QString>& socketName) const {
    const QList<DispatchDestination>& list = curation().dispatchDestinations.get();
    return std::any_of(list.cbegin(), list.cend(),
                       curatedlists::sameSessionAs<DispatchDestination>(serverId, sessionName,
                                                                        socketName));
}

void AppModel::toggleDispatchDestination(const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName) {
    const QDateTime now = m_dependencies.clock();
    curation().dispatchDestinations.modify([&](QList<DispatchDestination>& list) {
        if (list.removeIf(curatedlists::sameSessionAs<DispatchDestination>(serverId, sessionName,
                                                                           socketName)) == 0)
            list.prepend(DispatchDestination{serverId, sessionName, socketName, now});
    });
    saveDispatchDestinations();
}

void AppModel::saveDispatchDestinations() {
    saveCuratedList(appmodelcuration::destinationsSource,
                    QStringLiteral("Couldn't save your Dispatch destinations: "),
                    curatedlists::writerOf(m_dependencies.dispatchDestinationsStore,
                                           curation().dispatchDestinations.get()));
}

// ---- Tags ----

std::optional<Tag> AppModel::createTag(const QString& name, TagColor color) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const Tag tag{QUuid::createUuid(), trimmed, color, m_dependencies.clock()};
    curation().tags.modify([&](QList<Tag>& list) { list.append(tag); });
    saveTags();
    return tag;
}

void AppModel::renameTag(const QUuid& id, const QString& name) {
    const QString trimmed = name.trimmed();
    const QList<Tag>& tags = curation().tags.get();
    const auto found = std::find_if(tags.cbegin(), tags.cend(), appmodelcuration::withId<Tag>(id));
    if (trimmed.isEmpty() || found == tags.cend())
        return;
    const qsizetype index = found - tags.cbegin();
    curation().tags.modify([&](QList<Tag>& list) { list[index].name = trimmed; });
    saveTags();
}

void AppModel::recolorTag(const QUuid& id, TagColor color) {
    const QList<Tag>& tags = curation().tags.get();
    const auto found = std::find_if(tags.cbegin(), tags.cend(), appmodelcuration::withId<Tag>(id));
    if (found == tags.cend())
        return;
    const qsizetype index = found - tags.cbegin();
    curation().tags.modify([&](QList<Tag>& list) { list[index].color = color; });
    saveTags();
}

void AppModel::deleteTag(const QUuid& id) {
    curation().tags.modify([&](QList<Tag>& list) { list.removeIf(appmodelcuration::withId<Tag>(id)); });
    curation().sessionTags.modify([&](QList<SessionTag>& list) {
        list.removeIf([&](const SessionTag& membership) { return membership.tagId == id; });
    });
    saveTags();
    saveSessionTags();
}

QList<Tag> AppModel::tagsForSession(const QUuid& serverId, const QString& sessionName,
                                    const std::optional<QString>& socketName) const {
    QSet<QUuid> ids;
    for (const SessionTag& membership : curation().sessionTags.get())
        if (curatedlists::isSameSession(membership, serverId, sessionName, socketName))
            ids.insert(membership.tagId);
    QList<Tag> result;
    for (const Tag& tag : curation().tags.get())
        if (ids.contains(tag.id))
            result.append(tag);
    return result;
}

bool AppModel::sessionHasTag(const QUuid& tagId, const QUuid& serverId,
                             const QString& sessionName,
                             const std::optional<QString>& socketName) const {
    const QList<SessionTag>& list = curation().sessionTags.get();
    const auto sameSession =
        curatedlists::sameSessionAs<SessionTag>(serverId, sessionName, socketName);
    return std::any_of(list.cbegin(), list.cend(), [&](const SessionTag& membership) {
        return membership.tagId == tagId && sameSession(membership);
    });
}

void AppModel::toggleTag(const QUuid& tagId, const QUuid& serverId, const QString& sessionName,
                         const std::optional<QString>& socketName) {
    const QDateTime now = m_dependencies.clock();
    curation().sessionTags.modify([&](QList<SessionTag>& list) {
        const auto sameSession =
            curatedlists::sameSessionAs<SessionTag>(serverId, sessionName, socketName);
        if (list.removeIf([&](const SessionTag& membership) {
                return membership.tagId == tagId && sameSession(membership);
            }) == 0)
            list.append(SessionTag{tagId, serverId, sessionName, socketName, now});
    });
    saveSessionTags();
}

void AppModel::saveTags() {
    saveCuratedList(appmodelcuration::tagsSource, QStringLiteral("Couldn't save your tags: "),
                    curatedlists::writerOf(m_dependencies.tagStore, curation().tags.get()));
}

void AppModel::saveSessionTags() {
    saveCuratedList(appmodelcuration::sessionTagsSource,
                    QStringLiteral("Couldn't save the tag membership list: "),
                    curatedlists::writerOf(m_dependencies.sessionTagsStore,
                                           curation().sessionTags.get()));
}

// ---- Canned prompts ----

std::optional<CannedPrompt> AppModel::createCannedPrompt(const QString& label,
                                                         const QString& body) {
    const QString trimmed = label.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const CannedPrompt prompt{QUuid::createUuid(), trimmed, body, m_dependencies.clock()};
    curation().cannedPrompts.modify([&](QList<CannedPrompt>& list) { list.append(prompt); });
    saveCannedPrompts();
    return prompt;
}

void AppModel::updateCannedPrompt(const QUuid& id, const QString& label, const QString& body) {
    const QString trimmed = label.trimmed();
    const QList<CannedPrompt>& prompts = curation().cannedPrompts.get();
    const auto found = std::find_if(prompts.cbegin(), prompts.cend(),
                                    appmodelcuration::withId<CannedPrompt>(id));
    if (trimmed.isEmpty() || found == prompts.cend())
        return;
    const qsizetype index = found - prompts.cbegin();
    curation().cannedPrompts.modify([&](QList<CannedPrompt>& list) {
        list[index].label = trimmed;
        list[index].body = body;
    });
    saveCannedPrompts();
}

void AppModel::deleteCannedPrompt(const QUuid& id) {
    curation().cannedPrompts.modify([&](QList<CannedPrompt>& list) {
        list.removeIf(appmodelcuration::withId<CannedPrompt>(id));
    });
    saveCannedPrompts();
}

void AppModel::moveCannedPrompt(const QList<qsizetype>& from, qsizetype destination) {
    curation().cannedPrompts.modify([&](QList<CannedPrompt>& list) {
        const qsizetype count = list.size();
        QList<bool> moving(count, false);
        for (const qsizetype index : from)
            if (index >= 0 && index < count)
                moving[index] = true;
        const qsizetype target = std::clamp<qsizetype>(destination, 0, count);
        QList<CannedPrompt> moved;
        QList<CannedPrompt> before;
        QList<CannedPrompt> after;
        for (qsizetype index = 0; index < count; ++index)
            (moving[index] ? moved : index < target ? before : after).append(list[index]);
        list = before + moved + after;
    });
    saveCannedPrompts();
}

void AppModel::saveCannedPrompts() {
    saveCuratedList(appmodelcuration::promptsSource,
                    QStringLiteral("Couldn't save your prompts: "),
                    curatedlists::writerOf(m_dependencies.cannedPromptsStore,
                                           curation().cannedPrompts.get()));
}

} // namespace pelicarte
