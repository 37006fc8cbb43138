#pragma once

#include "PelicarteCore/reading/ReadingImage.h"
#include "PelicarteCore/reading/ReadingRole.h"
#include "PelicarteCore/reading/ReadingToolDescriptor.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <optional>

namespace pelicarte {

// One chat bubble of a readable conversation; `id` is its position in the parse.
struct ReadingMessage {
    qint64 id = 0;
    ReadingRole role = ReadingRole::user;
    QString text;
    QStringList reasoning;
    QList<ReadingImage> images;
    std::optional<QDateTime> timestamp;
    QList<ReadingToolDescriptor> toolActivity;

    bool operator==(const ReadingMessage&) const = default;

    // Keys the view's remembered expanded state: everything but `id`, so it survives renumbering.
    QString expansionKey() const;
};

} // namespace pelicarte
