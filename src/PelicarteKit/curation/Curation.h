#pragma once

#include "PelicarteCore/model/Clock.h"
#include "PelicarteKit/curation/CurationAsking.h"
#include "PelicarteKit/curation/CurationReading.h"
#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/CannedPrompt.h"
#include "PelicarteCore/model/DispatchDestination.h"
#include "PelicarteCore/model/SessionTag.h"
#include "PelicarteCore/model/Tag.h"
#include "PelicarteCore/model/TagColor.h"
#include "PelicarteCore/persistence/ListStoring.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace pelicarte {

class ListSaving;

// Tags and their memberships, canned prompts, and the places of dispatched prompts.
// Sessions compare by exact socket.
class Curation : public QObject, public CurationReading, public CurationAsking {
    Q_OBJECT

public:
    // The published values are the model's children.
    struct Sources {
        QObject* model = nullptr;
        const Clock& clock;
        // Each list's whole write, with its failure reported under the list's source.
        ListSaving& saves;
        std::shared_ptr<ListStoring<DispatchDestination>> destinationsStore;
        std::shared_ptr<ListStoring<Tag>> tagStore;
        std::shared_ptr<ListStoring<SessionTag>> sessionTagsStore;
        std::shared_ptr<ListStoring<CannedPrompt>> cannedPromptsStore;
    };

    explicit Curation(Sources sources);

private:
    // First, since the published values are built on its model.
    const Sources m_sources;

public:
    const Published<QList<Tag>>& tags() const override { return m_tags; }
    const Published<QList<SessionTag>>& sessionTags() const override { return m_sessionTags; }
    const Published<QList<CannedPrompt>>& cannedPrompts() const override { return m_cannedPrompts; }
    const Published<QList<DispatchDestination>>& dispatchDestinations() const override {
        return m_dispatchDestinations;
    }

    // Each load replaces its lists with the stored ones (newest destination first), empty when a
    // store cannot be read, untouched without a store.
    void loadDispatchDestinations();
    void loadTags();
    // The stored prompts; the starter library, written back, when none were ever stored.
    void loadCannedPrompts();

    bool isDispatchDestination(const QUuid& serverId, const QString& sessionName,
                               const std::optional<QString>& socketName) const override;
    void toggleDispatchDestination(const QUuid& serverId, const QString& sessionName,
                                   const std::optional<QString>& socketName) override;
    void saveDispatchDestinations();
    // None, and nothing written, when the trimmed name is empty; names need not be unique.
    std::optional<Tag> createTag(const QString& name, TagColor color) override;
    void renameTag(const QUuid& id, const QString& name) override;
    void recolorTag(const QUuid& id, TagColor color) override;
    // Deletes the tag with its memberships; writes both lists even when nothing went.
    void deleteTag(const QUuid& id) override;
    // The session's tags in the order of the tag list.
    QList<Tag> tagsForSession(const QUuid& serverId, const QString& sessionName,
                              const std::optional<QString>& socketName) const override;
    bool sessionHasTag(const QUuid& tagId, const QUuid& serverId, const QString& sessionName,
                       const std::optional<QString>& socketName) const override;
    void toggleTag(const QUuid& tagId, const QUuid& serverId, const QString& sessionName,
                   const std::optional<QString>& socketName) override;
    void saveTags();
    void replaceTags(QList<Tag> tags) override;
    void saveSessionTags();
    std::optional<CannedPrompt> createCannedPrompt(const QString& label,
                                                   const QString& body) override;
    void updateCannedPrompt(const QUuid& id, const QString& label, const QString& body) override;
    void deleteCannedPrompt(const QUuid& id) override;
    // Moves the prompts at the positions (those outside the list ignored) to just before the
    // prompt at destination (counted before the move, clamped), keeping their order.
    void moveCannedPrompt(const QList<qsizetype>& from, qsizetype destination) override;
    void saveCannedPrompts();
    void replaceCannedPrompts(QList<CannedPrompt> prompts) override;

private:
    Published<QList<Tag>> m_tags{m_sources.model, {}};
    Published<QList<SessionTag>> m_sessionTags{m_sources.model, {}};
    Published<QList<CannedPrompt>> m_cannedPrompts{m_sources.model, {}};
    Published<QList<DispatchDestination>> m_dispatchDestinations{m_sources.model, {}};
};

} // namespace pelicarte
