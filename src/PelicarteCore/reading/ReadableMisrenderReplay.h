#pragma once

#include "PelicarteCore/reading/ReadingMessage.h"

#include <QList>
#include <QString>

// Runs the current parsers over the captured misrender samples again: which still misrender, as
// a text report, and each sample as a standalone HTML page for inspection.
namespace pelicarte::ReadableMisrenderReplay {

struct Result {
    QString name;
    qint64 recordsIn = 0;
    qint64 messagesOut = 0;

    bool stillMisrendering() const;
    bool operator==(const Result&) const = default;
};

// One result per sample whose transcript reads as UTF-8, in name order.
QList<Result> replay(const QString& directory);
QString report(const QList<Result>& results);
// One page per readable sample, named after it; returns how many were written.
qint64 writeHTML(const QString& captureFolder, const QString& outputFolder);
QString renderHTML(const QList<ReadingMessage>& messages, const QString& title);

} // namespace pelicarte::ReadableMisrenderReplay
