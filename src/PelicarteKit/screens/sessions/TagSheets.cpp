#include "PelicarteKit/screens/sessions/TagSheets.h"

#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/screens/sessions/ManageTagsSheet.h"
#include "PelicarteKit/screens/sessions/NewTagSheet.h"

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
    auto* const sheet = new ManageTagsSheet(curation.tags().get(), parent);
    QObject::connect(sheet, &ManageTagsSheet::renameRequested, &curation, &Curation::renameTag);
    QObject::connect(sheet, &ManageTagsSheet::recolorRequested, &curation, &Curation::recolorTag);
    QObject::connect(sheet, &ManageTagsSheet::deleteRequested, &curation, &Curation::deleteTag);
    curation.tags().subscribe(sheet, [sheet](const QList<Tag>& tags) { sheet->setTags(tags); });
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

} // namespace pelicarte
