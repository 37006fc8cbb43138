/*
 * Builds one large JSON Lines string in memory, a record per line, by repeating a scripted user
 * and assistant exchange until the size target is met. Content depends only on the turn number, so
 * each run gets identical text. Callers go through the cached accessor, whose first call pays for
 * the whole build.
 */
#pragma once

#include <QString>

// A Claude Code transcript of 50 MB as the reading view fetches it, for the reading benchmarks.
namespace claudeBenchTranscript {

// Compared with QString::size(), so it counts UTF-16 units; the text is all ASCII, so its UTF-8
// form has as many bytes, while in memory it takes twice that.
constexpr qsizetype transcriptBytes = 50 * 1024 * 1024;

inline QString toolOutput(int size, int seed) {
    QString out;
    // The doubled backslash leaves a two-character JSON escape, not a real line break, which would
    // split the record.
    for (int line = 0; out.size() < size; ++line)
        out +=
            u"src/parser/lexer_%1.cpp:%2:  for (int i = 0; i < n; ++i) tokens.push_back(t);\\n"_qs
                .arg(seed)
                .arg(line);
    out.truncate(size);
    return out;
}

// Prompts, thinking, narration, tool calls with 1-2 KB results, to-do calls and a rare image.
inline QString claudeTranscript() {
    QString text;
    // Size is tested only between turns, so the last one overshoots; the slack holds even an image
    // turn of 120,000 characters without reallocating.
    text.reserve(transcriptBytes + 200'000);
    const QString image = QString(120'000, u'A');
    for (int turn = 0; text.size() < transcriptBytes; ++turn) {
        // Turn 3725 gives 09:02:05; after 3,600 turns the clock wraps to 09:00:00, so times repeat
        // and do not order the records.
        const QString at =
            u"\"timestamp\":\"2026-03-02T09:%1:%2.000Z\""_qs.arg(turn / 60 % 60, 2, 10, QChar(u'0'))
                .arg(turn % 60, 2, 10, QChar(u'0'));
        text += u"{\"type\":\"user\","_qs + at +
                u",\"message\":{\"role\":\"user\",\"content\":\"Fix lexer test %1 and run the "
                u"suite\"}}\n"_qs.arg(turn);
        text += u"{\"type\":\"assistant\","_qs + at +
                u",\"message\":{\"role\":\"assistant\",\"content\":[{\"type\":\"thinking\","
                u"\"thinking\":\"The bound in lexer %1 looks off by one; check the loop.\"},"
                u"{\"type\":\"text\",\"text\":\"Let me look at the lexer.\"},"
                u"{\"type\":\"tool_use\",\"name\":\"Bash\",\"input\":{\"command\":\"rg -n "
                u"tokens src/parser/lexer_%1.cpp\"}}]}}\n"_qs.arg(turn);
        // Turns 0, 400, 800 carry the image array; others a quoted string of 1024 to 2048
        // characters, cycling over five turns.
        const QString result = turn % 400 == 0
                                   ? u"[{\"type\":\"image\",\"source\":{\"type\":\"base64\","
                                     u"\"media_type\":\"image/png\",\"data\":\""_qs +
                                         image + u"\"}}]"_qs
                                   : u'"' + toolOutput(1024 + (turn % 5) * 256, turn) + u'"';
        // arg() binds to the literal just before it, so the result, appended afterwards, is never
        // scanned for placeholders.
        text += u"{\"type\":\"user\","_qs + at +
                u",\"message\":{\"role\":\"user\",\"content\":[{\"type\":\"tool_result\","
                u"\"tool_use_id\":\"t%1\",\"content\":"_qs.arg(turn) +
                result + u"}]}}\n"_qs;
        if (turn % 25 == 0)
            text += u"{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"tool_use\","
                    u"\"name\":\"TodoWrite\",\"input\":{\"todos\":[{\"content\":\"Fix lexer "
                    u"%1\",\"status\":\"in_progress\"},{\"content\":\"Run the suite\","
                    u"\"status\":\"pending\"}]}}]}}\n"_qs.arg(turn);
        text += u"{\"type\":\"assistant\","_qs + at +
                u",\"message\":{\"role\":\"assistant\",\"content\":[{\"type\":\"text\",\"text\":"
                u"\"The loop in lexer %1 ran one step past the end; it stops at n now and the "
                u"suite passes.\"}]}}\n"_qs.arg(turn);
    }
    return text;
}

// The static is built once, on first use, and the reference stays valid until program exit; call
// it before timing starts.
inline const QString& transcript() {
    static const QString text = claudeTranscript();
    return text;
}

} // namespace claudeBenchTranscript
