/*
 * Checks when a transcript that rendered badly is saved for later study, and what is saved. A
 * request carries the text, its counts, a trigger and a target folder; captureIfSuspected writes a
 * sample folder from it and returns its path, while wouldCapture gives the verdict without
 * writing. A sample's name joins the UTC time and a hash of the text, and both duplicate detection
 * and pruning work from those names. The tests use temporary folders and a fixed time, except for
 * the last, which changes the process environment and restores it.
 */
#include "PelicarteCore/reading/ReadableMisrenderCapture.h"

#include "PelicarteCore/reading/ClaudeTranscriptParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace pelicarte;
namespace misrenderCapture = pelicarte::ReadableMisrenderCapture;

namespace {

// Three records of a Claude Code transcript that hold no conversation.
const QString misrenderThreeRecords =
    u"{\"type\":\"summary\",\"summary\":\"Fix the tokenizer test\",\"leafUuid\":\"a1\"}\n"
    "{\"type\":\"file-history-snapshot\",\"messageId\":\"m0\",\"snapshot\":{}}\n"
    "{\"type\":\"user\",\"isMeta\":true,\"message\":{\"role\":\"user\",\"content\":\"x\"}}"_qs;

// The 450 milliseconds are there to be dropped: the sample name shows 090807 and meta.json shows
// 09:08:07Z.
const QDateTime misrenderCaptureTime =
    QDateTime(QDate(2026, 5, 4), QTime(9, 8, 7, 450), QTimeZone::utc());

// The marker text keeps a file that cannot be opened distinct from an empty one in a failed
// comparison.
QByteArray misrenderFileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The permission bits, read without following a link.
mode_t misrenderMode(const QString& path) {
    // The mask keeps the permission bits along with setuid, setgid and sticky. When lstat fails
    // the result is mode_t(-1), which no masked value can equal.
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777)
                                                                    : mode_t(-1);
}

// Each line is a JSON object and the last has no line break, so three records take 3 * 7 + 2 = 23
// bytes.
QString misrenderRecords(int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << u"{\"n\":%1}"_qs.arg(i);
    return lines.join(u'\n');
}

// The message counts stay at their defaults; a test that needs others sets them on the returned
// request.
misrenderCapture::CaptureRequest misrenderRequest(const QString& folder, const QString& text,
                                                  const QString& trigger = u"auto"_qs) {
    misrenderCapture::CaptureRequest request;
    request.jsonl = text;
    request.context =
        misrenderCapture::Context{u"2.4.1 (812)"_qs, std::nullopt, std::nullopt, trigger};
    request.directory = folder;
    request.now = misrenderCaptureTime;
    return request;
}

TEST(ReadableMisrenderCapture, WritesOnePrivateSampleOfATranscriptThatGaveNoMessages) {
    // The request below reports no parsed messages, so the real parser must first agree that this
    // text gives none.
    ASSERT_EQ(ClaudeTranscriptParser::parse(misrenderThreeRecords).size(), 0);
    QTemporaryDir home;
    const QString folder = home.filePath(u"Logs/readable-misrenders"_qs);
    misrenderCapture::CaptureRequest request = misrenderRequest(folder, misrenderThreeRecords);
    request.fetchCommand = u"tail -c 4000000 '/home/a/.claude/x.jsonl'"_qs;
    request.context.serverId = u"0F3B1C1E-2D4C-4B53-9E66-7B8C9D0E1F20"_qs;
    const std::optional<QString> sample = misrenderCapture::captureIfSuspected(request);
    ASSERT_TRUE(sample);

    const QString name = QFileInfo(*sample).fileName();
    EXPECT_EQ(name, u"20260504-090807-"_qs + misrenderCapture::shortHash(misrenderThreeRecords));
    EXPECT_TRUE(QRegularExpression(u"^\\d{8}-\\d{6}-[0-9a-f]{16}$"_qs).match(name).hasMatch());
    EXPECT_EQ(QDir(*sample).entryList(QDir::Files, QDir::Name),
              (QStringList{u"meta.json"_qs, u"transcript.jsonl"_qs}));
    EXPECT_EQ(misrenderFileBytes(*sample + u"/transcript.jsonl"_qs),
              misrenderThreeRecords.toUtf8());
    // The whole file is compared, so the order of the keys, the indentation and the final line
    // break are fixed too. A session name that was not given is written as an empty string, not
    // left out.
    EXPECT_EQ(misrenderFileBytes(*sample + u"/meta.json"_qs),
              QByteArray("{\n"
                         "    \"appVersion\": \"2.4.1 (812)\",\n"
                         "    \"byteCount\": 203,\n"
                         "    \"capturedAt\": \"2026-05-04T09:08:07Z\",\n"
                         "    \"fetchCommand\": \"tail -c 4000000 '/home/a/.claude/x.jsonl'\",\n"
                         "    \"inputRecords\": 3,\n"
                         "    \"parsedMessages\": 0,\n"
                         "    \"reason\": \"transcript has 3 records but Readable produced 0 "
                         "messages\",\n"
                         "    \"serverId\": \"0F3B1C1E-2D4C-4B53-9E66-7B8C9D0E1F20\",\n"
                         "    \"sessionName\": \"\",\n"
                         "    \"trigger\": \"auto\",\n"
                         "    \"unrecognizedRecords\": 0\n"
                         "}\n"));
    EXPECT_EQ(misrenderThreeRecords.toUtf8().size(), 203);

    // Whole transcripts may hold secrets: nothing of the capture is readable by other users.
    EXPECT_EQ(misrenderMode(folder), mode_t(0700));
    EXPECT_EQ(misrenderMode(*sample), mode_t(0700));
    EXPECT_EQ(misrenderMode(*sample + u"/transcript.jsonl"_qs), mode_t(0600));
    EXPECT_EQ(misrenderMode(*sample + u"/meta.json"_qs), mode_t(0600));

    // The same text again, later and even under "manual", is not kept twice.
    misrenderCapture::CaptureRequest again =
        misrenderRequest(folder, misrenderThreeRecords, u"manual"_qs);
    // The time stamp would now be 090837, so the name as a whole differs and the hash at its end
    // is what reveals the duplicate.
    again.now = misrenderCaptureTime.addSecs(30);
    EXPECT_FALSE(misrenderCapture::captureIfSuspected(again));
    EXPECT_FALSE(misrenderCapture::wouldCapture({misrenderThreeRecords, 0, 0, u"auto"_qs, folder}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

    // Once the sample's name no longer ends with the hash, the text is captured again.
    ASSERT_TRUE(QDir(folder).rename(name, name + u"-seen"_qs));
    EXPECT_TRUE(misrenderCapture::captureIfSuspected(again));
}

TEST(ReadableMisrenderCapture, TheGateByTrigger) {
    QTemporaryDir home;
    const QString folder = home.path();
    // The line of x characters does not start with a brace and so is no record: the count stays 3,
    // and the size alone decides. This text is 23 + 1 + maxCapturedBytes bytes, 24 over the limit.
    const QString big =
        misrenderRecords(3) + u'\n' + QString(misrenderCapture::maxCapturedBytes, u'x');
    // Here the filler is shortened by the 23 bytes of records and the line break, so the text
    // fills the limit exactly.
    const QString atLimit =
        misrenderRecords(3) + u'\n' +
        QString(misrenderCapture::maxCapturedBytes - misrenderRecords(3).size() - 1, u'x');
    struct GateCase {
        const char* name;
        QString text;
        qint64 parsed;
        qint64 unrecognized;
        QString trigger;
        bool expected;
    };
    // Under auto, 3 records without a message are enough and 2 are not. Partial wants at least 20
    // records with 1 or 2 messages, or a share of unrecognized records above 0.1: 3 of 20 is 0.15
    // and passes, 10 of 100 is exactly 0.1 and does not. Partial ignores 0 messages, which is the
    // case auto covers. Triggers are case-sensitive, so "Manual" falls back to auto. The manual
    // case passes in spite of its size and its 5 messages, and stuck-loading needs no records at
    // all.
    const QList<GateCase> cases = {
        {"auto 3 records", misrenderRecords(3), 0, 0, u"auto"_qs, true},
        {"auto 2 records", misrenderRecords(2), 0, 0, u"auto"_qs, false},
        {"auto 3 misrenderRecords 1 message", misrenderRecords(3), 1, 0, u"auto"_qs, false},
        {"unknown trigger acts as auto", misrenderRecords(3), 0, 0, u"Manual"_qs, true},
        {"partial 20 misrenderRecords 2 messages", misrenderRecords(20), 2, 0, u"partial"_qs, true},
        {"partial 19 misrenderRecords 2 messages", misrenderRecords(19), 2, 0, u"partial"_qs,
         false},
        {"partial 20 misrenderRecords 0 messages", misrenderRecords(20), 0, 0, u"partial"_qs,
         false},
        {"partial 0.15 unrecognised", misrenderRecords(20), 5, 3, u"partial"_qs, true},
        {"partial exactly 0.1 unrecognised", misrenderRecords(100), 5, 10, u"partial"_qs, false},
        {"stuck-loading without records", u"loading: first load never ended"_qs, 7, 0,
         u"stuck-loading"_qs, true},
        {"auto at exactly 16 MiB", atLimit, 0, 0, u"auto"_qs, true},
        {"auto over 16 MiB", big, 0, 0, u"auto"_qs, false},
        {"manual over 16 MiB", big, 5, 0, u"manual"_qs, true},
    };
    for (const GateCase& c : cases) {
        EXPECT_EQ(
            misrenderCapture::wouldCapture({c.text, c.parsed, c.unrecognized, c.trigger, folder}),
            c.expected)
            << c.name;
        // Without a target folder the answer is no, even for the cases that pass above.
        EXPECT_FALSE(
            misrenderCapture::wouldCapture({c.text, c.parsed, c.unrecognized, c.trigger, {}}))
            << c.name;
    }
    EXPECT_EQ(atLimit.toUtf8().size(), misrenderCapture::maxCapturedBytes);
    // Asking leaves no trace in the folder.
    EXPECT_TRUE(QDir(folder).isEmpty());

    EXPECT_TRUE(misrenderCapture::isSuspectedMisrender(misrenderRecords(3), 0));
    // The second argument differs between these two checks. Here 3 is a number of messages, more
    // than the 2 still suspected; in the next it is the number of unrecognized records, and 3 / 20
    // = 0.15 exceeds 0.1.
    EXPECT_FALSE(misrenderCapture::isSuspectedPartialMisrender(20, 3));
    EXPECT_TRUE(misrenderCapture::isSuspectedSalvageRateMisrender(20, 3));
}

TEST(ReadableMisrenderCapture, KeepsTheRawTextByItsSizeAndTrigger) {
    QTemporaryDir home;
    const QString bigRaw = QString(misrenderCapture::maxCapturedBytes + 1, u'r');

    misrenderCapture::CaptureRequest manual =
        misrenderRequest(home.path(), u"{\"loading\":true}"_qs, u"manual"_qs);
    // The raw text is one byte over the limit, yet a manual capture keeps it.
    manual.rawJsonl = bigRaw;
    const auto manualSample = misrenderCapture::captureIfSuspected(manual);
    ASSERT_TRUE(manualSample);
    EXPECT_EQ(QFileInfo(*manualSample + u"/transcript.raw.jsonl"_qs).size(), bigRaw.size());
    EXPECT_EQ(misrenderMode(*manualSample + u"/transcript.raw.jsonl"_qs), mode_t(0600));
    EXPECT_TRUE(misrenderFileBytes(*manualSample + u"/meta.json"_qs)
                    .contains("user reported this session did not render as a conversation"));

    misrenderCapture::CaptureRequest automatic =
        misrenderRequest(home.path(), misrenderThreeRecords);
    automatic.rawJsonl = bigRaw;
    const auto automaticSample = misrenderCapture::captureIfSuspected(automatic);
    ASSERT_TRUE(automaticSample);
    // The same raw text under auto is left out, but the sample itself is still written: its own
    // text is small.
    EXPECT_FALSE(QFileInfo::exists(*automaticSample + u"/transcript.raw.jsonl"_qs));

    misrenderCapture::CaptureRequest partial =
        misrenderRequest(home.path(), misrenderRecords(40), u"partial"_qs);
    // Both partial rules hold here: 40 records gave 2 messages, and 9 / 40 = 0.225 were
    // unrecognized. The reason in meta.json names both counts.
    partial.parsedMessageCount = 2;
    partial.unrecognizedRecordCount = 9;
    partial.rawJsonl = u"raw"_qs;
    partial.context.sessionName = u"api-work"_qs;
    const auto partialSample = misrenderCapture::captureIfSuspected(partial);
    ASSERT_TRUE(partialSample);
    EXPECT_EQ(misrenderFileBytes(*partialSample + u"/transcript.raw.jsonl"_qs), "raw");
    const QByteArray meta = misrenderFileBytes(*partialSample + u"/meta.json"_qs);
    EXPECT_TRUE(meta.contains("\"reason\": \"transcript has 40 records but Readable produced "
                              "only 2 message(s) (9 unrecognized)\""));
    EXPECT_TRUE(meta.contains("\"sessionName\": \"api-work\""));
}

TEST(ReadableMisrenderCapture, PrunesTheOldestSamplesByNameAndOnlyLinksOfLinks) {
    QTemporaryDir home;
    const QString folder = home.filePath(u"samples"_qs);
    ASSERT_TRUE(QDir().mkpath(folder));
    // The oldest sample is a link to a folder elsewhere, whose contents must survive.
    const QString outside = home.filePath(u"outside"_qs);
    ASSERT_TRUE(QDir().mkpath(outside));
    QFile kept(outside + u"/keep.txt"_qs);
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    ASSERT_TRUE(QFile::link(outside, folder + u"/20250101-000000-00000000000000aa"_qs));
    // The link and these 99 folders make 100 samples. The padded number runs from 000001 to
    // 000099, so name order is also age order, and the inner folder means that pruning has to
    // remove a tree.
    for (int i = 1; i < 100; ++i) {
        const QString sample =
            folder + u"/20250102-%1-00000000000000bb"_qs.arg(i, 6, 10, QLatin1Char('0'));
        ASSERT_TRUE(QDir().mkpath(sample + u"/inner"_qs));
    }
    QFile foreign(folder + u"/README"_qs);
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.close();

    ASSERT_TRUE(
        misrenderCapture::captureIfSuspected(misrenderRequest(folder, misrenderThreeRecords)));
    // QDir::System also lists links whose target is gone, so the old link would show up here even
    // if the outside folder had been deleted.
    const QStringList left =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    // The capture made 101 samples and pruning took one away; the 100 left and README, which is
    // not counted as a sample, make 101 entries.
    EXPECT_EQ(left.size(), 101);
    EXPECT_TRUE(left.contains(u"README"_qs));
    EXPECT_FALSE(left.contains(u"20250101-000000-00000000000000aa"_qs));
    EXPECT_TRUE(QFileInfo::exists(outside + u"/keep.txt"_qs));
    // A folder left open by an older version is made private too.
    EXPECT_EQ(misrenderMode(folder), mode_t(0700));

    // Another capture prunes the next oldest, a real folder with its contents.
    ASSERT_TRUE(
        misrenderCapture::captureIfSuspected(misrenderRequest(folder, misrenderRecords(4))));
    // Four records hash differently from the first text, so this capture is not dropped as a
    // duplicate and again brings the count to 101.
    EXPECT_FALSE(QFileInfo::exists(folder + u"/20250102-000001-00000000000000bb"_qs));
    EXPECT_TRUE(QFileInfo::exists(folder + u"/README"_qs));
    EXPECT_EQ(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 100);
}

TEST(ReadableMisrenderCapture, AFailedCaptureLeavesNothingBehind) {
    QTemporaryDir home;
    QFile blocker(home.filePath(u"file"_qs));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A plain file stands where a parent folder is needed, so creating the folder fails whatever
    // rights the test runs with.
    EXPECT_FALSE(misrenderCapture::captureIfSuspected(
        misrenderRequest(home.filePath(u"file/readable-misrenders"_qs), misrenderThreeRecords)));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{u"file"_qs});
}

TEST(ReadableMisrenderCapture, CountsRecordsAndHashesText) {
    // A record is a line whose first character after white space is an opening brace; it need not
    // be valid JSON. In the second text {}, {"a":1} and the lone { count, while [1], the blank
    // lines and "not json" do not. The ideographic space in the third is skipped as white space.
    const QList<std::pair<QString, qint64>> counts = {
        {u""_qs, 0},
        {u"{}\n\n \t{\"a\":1}\r\n[1]\n  \nnot json\n{"_qs, 3},
        {u"\u3000{}"_qs, 1},
    };
    for (const auto& [text, expected] : counts)
        EXPECT_EQ(misrenderCapture::countJSONRecords(text), expected) << text.toStdString();

    // The values are fixed because stored sample names end with this hash: if it changed, texts
    // already kept would no longer be recognized and would be captured again.
    EXPECT_EQ(misrenderCapture::shortHash(u""_qs), u"cbf29ce484222325"_qs);
    EXPECT_EQ(misrenderCapture::shortHash(u"a"_qs), u"af63dc4c8601ec8c"_qs);
    EXPECT_NE(misrenderCapture::shortHash(u"a"_qs), misrenderCapture::shortHash(u"a\n"_qs));
    // The zone is one hour ahead of UTC, so 03:04:05 becomes 020405.
    EXPECT_EQ(
        misrenderCapture::timestamp(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone(3600))),
        u"20260102-020405"_qs);
}

TEST(ReadableMisrenderCapture, FindsItsFolderBesideTheDailyLogs) {
    // Both variables belong to the whole process, so they are saved before the first change. The
    // checks use EXPECT, which continues after a failure, so the restoring lines at the end are
    // still reached.
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    const QByteArray home = qgetenv("HOME");
    qputenv("XDG_STATE_HOME", "/state");
    EXPECT_EQ(misrenderCapture::defaultCaptureDirectory(),
              u"/state/Pelicarte/Logs/readable-misrenders"_qs);
    qunsetenv("XDG_STATE_HOME");
    qputenv("HOME", "/home/u");
    EXPECT_EQ(misrenderCapture::defaultCaptureDirectory(),
              u"/home/u/.local/state/Pelicarte/Logs/readable-misrenders"_qs);
    // With neither variable there is no place to derive, and the result is empty instead of a
    // relative path.
    qunsetenv("HOME");
    EXPECT_EQ(misrenderCapture::defaultCaptureDirectory(), std::nullopt);
    qputenv("HOME", home);
    // qgetenv gives an empty array for an unset variable, so an empty value is restored by
    // unsetting it.
    if (state.isEmpty())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", state);
}

} // namespace
