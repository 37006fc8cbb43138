/*
 * Starts from the workspace name and appends the server last, so a count of 1 or an empty name
 * leaves no dangling dash.
 */
#include "PelicarteCore/model/WindowTitle.h"

namespace pelicarte::WindowTitle {

QString sessionsWindow(const QString& workspaceName, const std::optional<QString>& serverName,
                       qint64 serverCount) {
    QString title = QStringLiteral("Sessions in ") + workspaceName;
    if (serverCount >= 2 && serverName && !serverName->isEmpty())
        title += QStringLiteral(" \u2014 ") + *serverName;
    return title;
}

} // namespace pelicarte::WindowTitle
