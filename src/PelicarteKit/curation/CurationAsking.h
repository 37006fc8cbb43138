#pragma once

#include "PelicarteCore/model/CannedPrompt.h"
#include "PelicarteCore/model/Tag.h"
#include "PelicarteCore/model/TagColor.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// What others ask of the tags, canned prompts and places of dispatched prompts: a restore's
// lists, and the user's edits from the views. Each edit writes its list.
class CurationAsking {
public:
    // Shows a list that is already in the store, as a restore wrote it.
    virtual void replaceTags(QList<Tag> tags) = 0;
    virtual void replaceCannedPrompts(QList<CannedPrompt> prompts) = 0;

    virtual void toggleDispatchDestination(const QUuid& serverId, const QString& sessionName,
                                           const std::optional<QString>& socketName) = 0;

    // None, and nothing written, when the trimmed name is empty; names need not be unique.
    virtual std::optional<Tag> createTag(const QString& name, TagColor color) = 0;
    virtual void renameTag(const QUuid& id, const QString& name) = 0;
    virtual void recolorTag(const QUuid& id, TagColor color) = 0;
    // Deletes the tag with its memberships.
    virtual void deleteTag(const QUuid& id) = 0;
    virtual void toggleTag(const QUuid& tagId, const QUuid& serverId, const QString& sessionName,
                           const std::optional<QString>& socketName) = 0;

    virtual std::optional<CannedPrompt> createCannedPrompt(const QString& label,
                                                           const QString& body) = 0;
    virtual void updateCannedPrompt(const QUuid& id, const QString& label, const QString& body) = 0;
    virtual void deleteCannedPrompt(const QUuid& id) = 0;
    // Moves the prompts at the positions (those outside the list ignored) to just before the
    // prompt at destination (counted before the move, clamped), keeping their order.
    virtual void moveCannedPrompt(const QList<qsizetype>& from, qsizetype destination) = 0;

protected:
    ~CurationAsking() = default;
};

} // namespace pelicarte
