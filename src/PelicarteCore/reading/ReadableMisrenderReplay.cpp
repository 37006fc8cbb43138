#include "PelicarteCore/reading/ReadableMisrenderReplay.h"

#include "PelicarteCore/reading/ReadableMisrenderCapture.h"
#include "PelicarteCore/reading/ReadingTranscriptParser.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace pelicarte::ReadableMisrenderReplay {

namespace {

constexpr QFile::Permissions replayPageMode = QFile::ReadOwner | QFile::WriteOwner;

struct ReplayedSample {
    qint64 records = 0;
    QList<ReadingMessage> messages;
};

QStringList replaySampleNames(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                               QDir::Hidden | QDir::System);
    std::sort(names.begin(), names.end());
    return names;
}

// The sample's transcript through the parser its kind names; nothing when it cannot be read.
std::optional<ReplayedSample> replaySample(const QString& folder, const QString& name) {
    QFile file(folder + u'/' + name + QStringLiteral("/transcript.jsonl"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(file.readAll());
    if (decoder.hasError() || file.error() != QFileDevice::NoError)
        return std::nullopt;
    const ReadingTranscriptKind kind =
        ReadingTranscriptParser::detect(text, true).value_or(ReadingTranscriptKind::claude);
    return ReplayedSample{ReadableMisrenderCapture::countJSONRecords(text),
                          ReadingTranscriptParser::parse(text, kind)};
}

QString replayMessageHTML(const ReadingMessage& message) {
    const bool user = message.role == ReadingRole::user;
    QString html = QStringLiteral("<div class=\"msg ") +
                   (user ? QStringLiteral("user") : QStringLiteral("assistant")) +
                   QStringLiteral("\"><div class=\"who\">") +
                   (user ? QStringLiteral("You") : QStringLiteral("Assistant")).toHtmlEscaped() +
                   QStringLiteral("</div>");
    if (!message.text.isEmpty())
        html += QStringLiteral("<div class=\"text\">") + message.text.toHtmlEscaped() +
                QStringLiteral("</div>");
    if (!message.reasoning.isEmpty()) {
        QStringList steps;
        for (const QString& step : message.reasoning)
            steps.append(step.toHtmlEscaped());
        html += QStringLiteral("<details class=\"reasoning\"><summary>reasoning (") +
                QString::number(message.reasoning.size()) + QStringLiteral(")</summary><pre>") +
                steps.join(u'\n') + QStringLiteral("</pre></details>");
    }
    if (!message.images.isEmpty())
        html += QStringLiteral("<div class=\"images\">[") + QString::number(message.images.size()) +
                QStringLiteral(" image(s)]</div>");
    return html + QStringLiteral("</div>");
}

} // namespace

bool Result::stillMisrendering() const {
    return messagesOut == 0 && recordsIn >= ReadableMisrenderCapture::minRecordsForCapture;
}

QList<Result> replay(const QString& directory) {
    QList<Result> results;
    for (const QString& name : replaySampleNames(directory)) {
        if (const auto sample = replaySample(directory, name))
            results.append(Result{name, sample->records, sample->messages.size()});
    }
    return results;
}

QString report(const QList<Result>& results) {
    if (results.isEmpty())
        return QStringLiteral("No captured samples to replay.");
    const auto misrendering = std::count_if(results.begin(), results.end(),
                                            [](const Result& r) { return r.stillMisrendering(); });
    QStringList lines{QStringLiteral("Replayed %1 sample(s); %2 still misrendering:")
                          .arg(results.size())
                          .arg(misrendering)};
    for (const Result& result : results)
        lines.append(QStringLiteral("  ") +
                     (result.stillMisrendering() ? QStringLiteral("✗ MISRENDER")
                                                 : QStringLiteral("✓ renders")) +
                     QStringLiteral("  ") + result.name + QStringLiteral("  (") +
                     QString::number(result.recordsIn) + QStringLiteral(" records → ") +
                     QString::number(result.messagesOut) + QStringLiteral(" messages)"));
    return lines.join(u'\n');
}

qint64 writeHTML(const QString& captureFolder, const QString& outputFolder) {
    if (!QDir(captureFolder).exists())
        return 0;
    QDir().mkpath(outputFolder);
    qint64 written = 0;
    for (const QString& name : replaySampleNames(captureFolder)) {
        const auto sample = replaySample(captureFolder, name);
        if (!sample)
            continue;
        const QByteArray page = renderHTML(sample->messages, name).toUtf8();
        // Pages show whole transcripts, so they are as private as the samples.
        QFile file(outputFolder + u'/' + name + QStringLiteral(".html"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate, replayPageMode) &&
            file.write(page) == page.size() && file.flush())
            ++written;
    }
    return written;
}

QString renderHTML(const QList<ReadingMessage>& messages, const QString& title) {
    const QString escapedTitle = title.toHtmlEscaped();
    QString html = QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>") +
                   escapedTitle + QStringLiteral("</title>\n<style>\n");
    html += QStringLiteral(
        "body{font:14px -apple-system,system-ui,sans-serif;margin:24px;background:#fff;color:#111;"
        "max-width:760px}\n"
        "h1{font-size:16px;color:#555}\n"
        ".msg{border-radius:12px;padding:10px 14px;margin:8px 0}\n"
        ".user{background:#eef3ff}.assistant{background:#f6f6f7}\n"
        ".who{font-weight:600;font-size:12px;color:#666;margin-bottom:4px}\n"
        ".text{white-space:pre-wrap}\n"
        ".reasoning{margin-top:6px;color:#777;font-size:12px}\n"
        ".reasoning pre{white-space:pre-wrap;background:#fafafa;padding:6px;border-radius:6px}\n"
        ".images{color:#888;font-size:12px;margin-top:4px}\n"
        ".empty{color:#b00;font-weight:600}\n");
    html +=
        QStringLiteral("</style></head><body>\n<h1>") + escapedTitle + QStringLiteral("</h1>\n");
    if (messages.isEmpty())
        html += QStringLiteral("<p class=\"empty\">No reading messages — this transcript renders "
                               "as the raw terminal view (a misrender).</p>");
    for (const ReadingMessage& message : messages)
        html += replayMessageHTML(message);
    return html + QStringLiteral("\n</body></html>");
}

} // namespace pelicarte::ReadableMisrenderReplay
