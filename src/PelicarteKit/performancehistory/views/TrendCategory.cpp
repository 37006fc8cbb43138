/*
 * Builds the table that ties each trend label to its colour and, through a member pointer, to the
 * snapshot count it plots.
 */
#include "PelicarteKit/performancehistory/views/TrendCategory.h"

#include "PelicarteKit/ui/SettingsStyle.h"

namespace pelicarte {

QList<TrendCategory> TrendCategory::all(const QColor& accent) {
    namespace style = SettingsStyle;
    // The labels double as keys: TrendSection matches hidden lines and looks up chart colours by
    // them, so they must stay distinct.
    return {
        {QStringLiteral("Waiting for you"), style::orange(), &PerformanceSnapshot::waitingForYou},
        {QStringLiteral("In progress"), style::yellow(), &PerformanceSnapshot::inProgress},
        {QStringLiteral("Broken"), style::red(), &PerformanceSnapshot::broken},
        {QStringLiteral("Detached"), style::gray(), &PerformanceSnapshot::detached},
        {QStringLiteral("Starred"), style::purple(), &PerformanceSnapshot::starred},
        {QStringLiteral("Total"), accent, &PerformanceSnapshot::totalSessions}};
}

} // namespace pelicarte
