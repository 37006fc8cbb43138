#pragma once

#include "PelicarteKit/model/SessionStateKey.h"

#include "PelicarteCore/model/TagColor.h"

class QWidget;

namespace pelicarte {

class AppModel;
class ManageTagsSheet;
class NewTagSheet;

// The tag sheets wired to the model, for any view that offers them (the sidebar, a terminal
// pane). Each opens window-modal over parent and deletes itself when closed.
namespace TagSheets {

// Creates the tag and, when one came back, puts it on the target session.
void createAndApply(AppModel& model, const SessionStateKey& target, const QString& name,
                    TagColor color);
NewTagSheet* openNewTag(AppModel& model, const SessionStateKey& target, QWidget* parent);
// Lists the model's tags as they change; rename, recolour and delete go straight to the model.
ManageTagsSheet* openManageTags(AppModel& model, QWidget* parent);

} // namespace TagSheets

} // namespace pelicarte
