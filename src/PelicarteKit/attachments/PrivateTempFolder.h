#pragma once

#include <QString>

namespace pelicarte {

// A folder of this run under the temporary directory that only the user can enter (mode 0700),
// made again if something removed it; it goes when the application ends. GUI thread only.
namespace PrivateTempFolder {

// The folder for the prefix ("Pelicarte-paste", "Pelicarte-drop"); empty when it cannot be made.
QString path(const QString& prefix);

} // namespace PrivateTempFolder

} // namespace pelicarte
