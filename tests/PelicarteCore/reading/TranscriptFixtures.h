#pragma once

#include "PelicarteCore/reading/ReadingLineChunks.h"
#include "PelicarteCore/reading/ReadingMessage.h"
#include "PelicarteCore/tmux/TmuxCommands.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Transcript fixtures of the agents and the damage a fetched tail can carry.
namespace pelicarte::testing::transcripts {

inline QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(PELICARTE_READING_FIXTURES "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// One line per message, so a mismatch shows which message and which field differ.
using Described = std::vector<std::string>;

inline Described describe(const QList<ReadingMessage>& messages) {
    Described lines;
    for (const ReadingMessage& message : messages) {
        QStringList tools;
        for (const ReadingToolDescriptor& tool : message.toolActivity)
            tools << tool.name() +
                         (tool.detail() ? QStringLiteral("(") + *tool.detail() + ")" : QString()) +
                         (tool.output() ? QStringLiteral(" -> ") + *tool.output() : QString());
        lines.push_back(QStringLiteral("%1 %2 %3 | %4 | reasoning [%5] | tools [%6]%7")
                            .arg(message.id)
                            .arg(rawValue(message.role))
                            .arg(message.timestamp ? message.timestamp->toString(Qt::ISODateWithMs)
                                                   : QStringLiteral("-"))
                            .arg(message.text)
                            .arg(message.reasoning.join(QStringLiteral(" / ")))
                            .arg(tools.join(QStringLiteral(", ")))
                            .arg(message.images.isEmpty() ? QString() : QStringLiteral(" | images"))
                            .toStdString());
    }
    return lines;
}

// A transcript of `copies` copies of `once`, and what it reads as: each copy's messages, numbered
// on. Long enough to be read in chunks on several threads.
struct Copies {
    QByteArray text;
    Described expected;
};

inline Copies copies(const QByteArray& once, const QList<ReadingMessage>& messages) {
    const qsizetype count = 6 * ReadingLineChunks::chunkUnits / once.size() + 1;
    QList<ReadingMessage> all;
    for (qsizetype copy = 0; copy < count; ++copy) {
        for (ReadingMessage message : messages) {
            message.id += copy * messages.size();
            all << message;
        }
    }
    return {once.repeated(count), describe(all)};
}

// Lines that no parser can read: JSON of other shapes, broken bytes, nesting past the reader's
// limit and the read scripts' truncation notice.
inline QList<QByteArray> unreadableLines() {
    return {"[1,2,3]",
            "42",
            "{}",
            "\xff\xfe{\"type\":\"x\"}",
            QByteArray(2000, '[') + QByteArray(2000, ']'),
            TmuxCommands::readingTranscriptTruncationMarker.toUtf8()};
}

struct Damaged {
    QByteArray text;
    int unreadable = 0;
};

// The clean JSON Lines with what a fetched tail may carry: a first line cut in the middle, the
// unreadable lines between the records, one large record the caller gives, and a last line cut
// short. The damaged lines are extra records, so the clean messages must come back unchanged.
inline Damaged damage(const QByteArray& clean, const QByteArray& extraRecord,
                      const QByteArray& largeRecord) {
    QList<QByteArray> records = clean.trimmed().split('\n');
    const QList<QByteArray> junk = unreadableLines();
    QByteArray text = extraRecord.mid(extraRecord.size() / 2) + '\n';
    for (qsizetype i = 0; i < records.size(); ++i) {
        text += records[i] + '\n';
        if (i < junk.size())
            text += junk[i] + '\n';
        if (i == 1)
            text += largeRecord + '\n';
    }
    text += extraRecord.left(extraRecord.size() - 3);
    return {text, int(junk.size()) + 2};
}

} // namespace pelicarte::testing::transcripts
