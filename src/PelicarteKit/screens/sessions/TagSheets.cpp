/*
 * Opens the tag sheets and routes what they ask to the curation. Both sheets hold the asking side
 * by reference, so each request is tied to the life of the published tags object: one through a
 * guarded pointer, the other through the context of its signal connections. The sheets open
 * without blocking, and the returned pointers dangle once a sheet has closed and deleted itself.
 */
#include "PelicarteKit/screens/sessions/TagSheets.h"

#include "PelicarteKit/curation/CurationAsking.h"
#include "PelicarteKit/curation/CurationReading.h"
#include "PelicarteKit/screens/sessions/ManageTagsSheet.h"
#include "PelicarteKit/screens/sessions/NewTagSheet.h"

#include <QPointer>

namespace pelicarte {

// A failed creation ends here and leaves the session untouched. Applying goes through a toggle,
// which relies on the new tag not being on the session yet.
void TagSheets::createAndApply(CurationAsking& curation, const SessionStateKey& target,
                               const QString& name, TagColor color) {
    const std::optional<Tag> tag = curation.createTag(name, color);
    if (tag)
        curation.toggleTag(tag->id, target.serverId, target.sessionName, target.socketName);
}

// The published tags are a QObject that goes with the curation.
NewTagSheet* TagSheets::openNewTag(const CurationReading& curation, CurationAsking& asking,
                                   const SessionStateKey& target, QWidget* parent) {
    auto* const sheet = new NewTagSheet(
        [alive = QPointer<const PublishedNotifier>(&curation.tags()), &asking,
         target](const QString& name, TagColor color) {
            if (alive)
                createAndApply(asking, target, name, color);
        },
        parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

ManageTagsSheet* TagSheets::openManageTags(const CurationReading& curation, CurationAsking& asking,
                                           QWidget* parent) {
    auto* const sheet = new ManageTagsSheet(curation.tags().get(), parent);
    // As the connections' context object, its destruction disconnects all three, so no lambda runs
    // with a dangling asking.
    const PublishedNotifier* const alive = &curation.tags();
    QObject::connect(
        sheet, &ManageTagsSheet::renameRequested, alive,
        [&asking](const QUuid& id, const QString& name) { asking.renameTag(id, name); });
    QObject::connect(sheet, &ManageTagsSheet::recolorRequested, alive,
                     [&asking](const QUuid& id, TagColor color) { asking.recolorTag(id, color); });
    QObject::connect(sheet, &ManageTagsSheet::deleteRequested, alive,
                     [&asking](const QUuid& id) { asking.deleteTag(id); });
    curation.tags().subscribe(sheet, [sheet](const QList<Tag>& tags) { sheet->setTags(tags); });
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

} // namespace pelicarte
