#pragma once

#include "PelicarteKit/attachments/DroppedFileLoaderError.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

class QMimeData;

namespace pelicarte {

// Copies a dropped file into this run's private staging folder ("Pelicarte-drop", mode 0700) so
// an upload works on a copy that stays put; the copy (mode 0600) is the caller's to delete.
namespace DroppedFileLoader {

// The items of a drop, in order: its URLs, or one empty URL for a drop that carries none.
QList<QUrl> droppedItems(const QMimeData& data);
// The staged copy's path: a fresh upper-case identifier, "-" and the file's own name. Throws
// DroppedFileLoaderError.
QCoro::Task<QString> copyDroppedFileToTemp(QUrl item);

} // namespace DroppedFileLoader

} // namespace pelicarte
