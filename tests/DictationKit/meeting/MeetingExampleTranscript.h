#pragma once

#include <QString>

// A meeting started at 14:30:00 Pacific standard time: one utterance, a topic, a cloud outage and
// a resumption after a restart.
inline const QString meetingExampleTranscript = QStringLiteral(
    "# Meeting transcript\n\nStarted 2025-03-05 14:30:00 PST\n\n[14:30:05]\nLet's look at the "
    "budget first.\n\n\n_\U0001F4CC Auto-detected topic: Budget review_\n\n\n_\u26A0\uFE0F "
    "[14:41:02] cloud transcription unavailable \u2014 audio still being recorded; this gap is in "
    "the .wav backup_\n\n\n_\u2014 resumed at 14:52:40 after Norvanta Vesk restarted \u2014_\n\n");
