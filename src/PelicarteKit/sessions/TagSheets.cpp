#include "PelicarteKit/sessions/TagSheets.h"

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/Curation.h"
#include "PelicarteKit/sessions/ManageTagsSheet.h"
#include "PelicarteKit/sessions/NewTagSheet.h"

#include <QPointer>

namespace pelicarte {

void TagSheets::createAndApply(AppModel& model, const SessionStateKey& target, const QString& name,
                               TagColor color) {
    const std::optional<Tag> tag = model.curation().createTag(name, color);
    if (tag)
        model.curation().toggleTag(tag->id, target.serverId, target.sessionName, target.socketName);
}

NewTagSheet* TagSheets::openNewTag(AppModel& model, const SessionStateKey& target,
                                   QWidget* parent) {
    auto* const sheet = new NewTagSheet(
        [model = QPointer<AppModel>(&model), target](const QString& name, TagColor color) {
            if (model)
                createAndApply(*model, target, name, color);
        },
        parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

ManageTagsSheet* TagSheets::openManageTags(AppModel& model, QWidget* parent) {
    const QPointer<AppModel> guarded(&model);
    auto* const sheet = new ManageTagsSheet(
        model.curation().tags.get(),
        [guarded](const QUuid& id, const QString& name) {
            if (guarded)
                guarded->curation().renameTag(id, name);
        },
        [guarded](const QUuid& id, TagColor color) {
            if (guarded)
                guarded->curation().recolorTag(id, color);
        },
        [guarded](const QUuid& id) {
            if (guarded)
                guarded->curation().deleteTag(id);
        },
        parent);
    model.curation().tags.subscribe(sheet,
                                    [sheet](const QList<Tag>& tags) { sheet->setTags(tags); });
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

} // namespace pelicarte
