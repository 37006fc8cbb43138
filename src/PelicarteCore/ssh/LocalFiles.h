#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace pelicarte {

// The product folder, $XDG_DATA_HOME/Pelicarte (default ~/.local/share/Pelicarte), created with
// any missing parents; throws std::runtime_error when it cannot be.
QString productDataFolder();

// Replaces the file whole: the data goes to a private temporary file in the same folder (mode
// 0600 from the start, so a secret is never readable by others for a moment), which is then
// given the permissions and renamed over the target. Throws std::runtime_error; the previous
// file stays as it was on failure.
void writeFileAtomically(const QString& path, const QByteArray& data,
                         QFileDevice::Permissions permissions);

} // namespace pelicarte
