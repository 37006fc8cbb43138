#include "PelicarteKit/sessions/TagSheets.h"

#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/sessions/ManageTagsSheet.h"
#include "PelicarteKit/sessions/NewTagSheet.h"

#include <QPointer>

namespace pelicarte {

void TagSheets::createAndApply(Curation& curation, const SessionStateKey& target,
                               const QString& name, TagColor color) {
    const std::optional<Tag> tag = curation.createTag(name, color);
    if (tag)
        curation.toggleTag(tag->id, target.serverId, target.sessionName, target.socketName);
}

NewTagSheet* TagSheets::openNewTag(Curation& curation, const SessionStateKey& target,
                                   QWidget* parent) {
    auto* const sheet = new NewTagSheet(
        [curation = QPointer<Curation>(&curation), target](const QString& name, TagColor color) {
            if (curation)
                createAndApply(*curation, target, name, color);
        },
        parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

ManageTagsSheet* TagSheets::openManageTags(Curation& curation, QWidget* parent) {
    const QPointer<Curation> guarded(&curation);
    auto* const sheet = new ManageTagsSheet(
        curation.tags.get(),
        [guarded](const QUuid& id, const QString& name) {
            if (guarded)
                guarded->renameTag(id, name);
        },
        [guarded](const QUuid& id, TagColor color) {
            if (guarded)
                guarded->recolorTag(id, color);
        },
        [guarded](const QUuid& id) {
            if (guarded)
                guarded->deleteTag(id);
        },
        parent);
    curation.tags.subscribe(sheet, [sheet](const QList<Tag>& tags) { sheet->setTags(tags); });
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

} // namespace pelicarte
