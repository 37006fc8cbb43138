#pragma once

#include "PelicarteCore/reading/ReadingMessage.h"
#include "PelicarteCore/reading/ReadingTranscriptKind.h"

#include <QList>
#include <QString>
#include <QStringView>

// One standalone HTML page of an agent's conversation: chat rows, markdown, inline images,
// reasoning and tool activity, and an inline light or dark style sheet. The page needs no script
// and no outside resource. Pure; callable from any thread.
namespace pelicarte::ReadingTranscriptHTML {

// The transcript's kind is detected; a transcript of no known kind is read as Claude Code's.
QString renderDocument(QStringView jsonl, bool isLight, const QString& title);
QString renderDocument(QStringView jsonl, ReadingTranscriptKind kind, bool isLight,
                       const QString& title);
QString renderDocument(const QList<ReadingMessage>& messages, const QString& assistantName,
                       bool isLight, const QString& title);

} // namespace pelicarte::ReadingTranscriptHTML
