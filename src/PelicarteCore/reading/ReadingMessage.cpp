/*
 * Joins a message's role, time, text, reasoning, images and tool calls, in that fixed order, into
 * one string that serves as a lookup key.
 */
#include "PelicarteCore/reading/ReadingMessage.h"

#include "PelicarteCore/reading/ReadingTimestamp.h"
#include "PelicarteCore/status/ScreenText.h"

namespace pelicarte {

QString ReadingMessage::expansionKey() const {
    constexpr QChar recordSeparator(0x1E);
    constexpr QChar unitSeparator(0x1F);
    QStringList imageParts;
    // An image counts by its type and the length of its data, which keeps the key short.
    for (const ReadingImage& image : images)
        imageParts << image.mediaType + u'|' +
                          QString::number(ScreenText::characterCount(image.base64));
    // A tool's output stays out of the key, so attaching one later does not change it.
    QStringList tools;
    for (const ReadingToolDescriptor& tool : toolActivity)
        tools << tool.name() + u'|' + tool.detail().value_or(QString());
    const QString time =
        timestamp
            ? QString::asprintf("%.3f", ReadingTimestamp::secondsSinceReferenceDate(*timestamp))
            : QStringLiteral("nil");
    return QStringList{rawValue(role),
                       time,
                       text,
                       reasoning.join(unitSeparator),
                       imageParts.join(unitSeparator),
                       tools.join(unitSeparator)}
        .join(recordSeparator);
}

} // namespace pelicarte
