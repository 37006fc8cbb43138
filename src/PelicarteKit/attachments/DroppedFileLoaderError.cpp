/*
 * Gives a dropped-item failure its sentence, fixed for noFileURL and the stored message otherwise.
 */
#include "PelicarteKit/attachments/DroppedFileLoaderError.h"

namespace pelicarte {

QString DroppedFileLoaderError::description() const {
    if (m_kind == Kind::noFileURL)
        return QStringLiteral("The dropped item didn't include a file.");
    return m_message;
}

} // namespace pelicarte
