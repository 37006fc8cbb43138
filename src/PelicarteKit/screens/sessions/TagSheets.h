#pragma once

#include "PelicarteCore/model/SessionStateKey.h"

#include "PelicarteCore/model/TagColor.h"

class QWidget;

namespace pelicarte {

class CurationAsking;
class CurationReading;
class ManageTagsSheet;
class NewTagSheet;

// The tag sheets wired to the curation, for any view that offers them (the sidebar, a terminal
// pane). Each opens window-modal over parent and deletes itself when closed; what it asks goes
// nowhere once the curation is gone.
namespace TagSheets {

// Creates the tag and, when one came back, puts it on the target session.
void createAndApply(CurationAsking& curation, const SessionStateKey& target, const QString& name,
                    TagColor color);
NewTagSheet* openNewTag(const CurationReading& curation, CurationAsking& asking,
                        const SessionStateKey& target, QWidget* parent);
// Lists the tags as they change; rename, recolour and delete go straight to the curation.
ManageTagsSheet* openManageTags(const CurationReading& curation, CurationAsking& asking,
                                QWidget* parent);

} // namespace TagSheets

} // namespace pelicarte
