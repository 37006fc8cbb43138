#include "PelicarteCore/diagnostics/DiagnosticsBundle.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

const QDateTime generated(QDate(2025, 3, 4), QTime(5, 6, 7, 500), QTimeZone::utc());
const QString marker = QString::fromUtf8("\u2026(earlier log lines trimmed)\u2026\n");

QString report(const QList<DiagnosticsServerSummary>& servers, const QString& log,
               int limit = DiagnosticsBundle::defaultMaxLength) {
    return DiagnosticsBundle::build("1.2.3", "linux", "Debian 12", "box", std::nullopt, servers,
                                    log, generated, limit);
}

qsizetype bytes(const QString& text) {
    return text.toUtf8().size();
}

} // namespace

TEST(DiagnosticsBundle, HeaderAndServerLines) {
    const QList<DiagnosticsServerSummary> servers{
        {QUuid::createUuid(), "Lab", "lab.example", 2222, "ann", "key", true, std::nullopt},
        {QUuid::createUuid(), "Box", "10.0.0.2", 22, "bo", "password", false,
         QDateTime(QDate(2025, 3, 1), QTime(1, 2, 3), QTimeZone::utc())},
    };
    EXPECT_EQ(report(servers, "line one\nline two"),
              QString::fromUtf8("Pelicarte diagnostics\n"
                                "generated: 2025-03-04T05:06:07Z\n"
                                "app: 1.2.3  platform: linux  os: Debian 12\n"
                                "device: box\n"
                                "device key fingerprint: (none generated yet)\n"
                                "\n--- Saved servers (2) ---\n"
                                "\u2022 Lab: ann@lab.example:2222  login=key  lastConnected=never\n"
                                "\u2022 Box: bo@10.0.0.2:22  login=password  "
                                "lastConnected=2025-03-01T01:02:03Z\n"
                                "\n--- Connection log (most recent) ---\n"
                                "line one\nline two"));
    const QString empty = report({}, "password=x");
    EXPECT_TRUE(empty.contains("--- Saved servers (0) ---\n(no servers saved)\n"));
    EXPECT_TRUE(empty.endsWith("password=[REDACTED]"));
}

TEST(DiagnosticsBundle, LongLogKeepsTheNewestLinesBehindTheMarker) {
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines << QStringLiteral("line %1").arg(i);
    const QString result = report({}, lines.join('\n'));
    EXPECT_LE(bytes(result), 9000);
    EXPECT_TRUE(result.startsWith("Pelicarte diagnostics\n"));
    const qsizetype at = result.indexOf(marker);
    ASSERT_GT(at, 0);
    EXPECT_TRUE(result.mid(at + marker.size()).startsWith("line "));
    EXPECT_TRUE(result.endsWith("\nline 1999"));
}

TEST(DiagnosticsBundle, TrimmingCutsAtCharacterBoundaries) {
    // The newest line alone is longer than the room: its end survives, on a boundary.
    const QString longLine = QString::fromUtf8("old\n") + QString::fromUtf8("é").repeated(100);
    const QString tail = DiagnosticsBundle::trimmedTail(longLine, 34 + 11);
    EXPECT_EQ(tail, marker + QString::fromUtf8("é").repeated(5));

    // Whole lines from the end, each counted with its line break and in UTF-8 bytes.
    const QString older = QString(50, u'x') + u'\n';
    const struct {
        QString text;
        int room;
        QString kept;
    } tails[] = {
        {older + "one\ntwo\n", 9, "one\ntwo\n"},
        {older + "one\ntwo\n", 8, "two\n"},
        {older + "\n\nz", 3, "\nz"},
        {older + QString::fromUtf8("é\n€😀"), 11, QString::fromUtf8("é\n€😀")},
        {older + QString::fromUtf8("é\n€😀"), 10, QString::fromUtf8("€😀")},
    };
    for (const auto& t : tails)
        EXPECT_EQ(DiagnosticsBundle::trimmedTail(t.text, int(bytes(marker)) + t.room),
                  marker + t.kept)
            << t.text.toStdString() << " in " << t.room;

    EXPECT_EQ(DiagnosticsBundle::trimmedTail("short", 5), "short");
    EXPECT_EQ(DiagnosticsBundle::trimmedTail("0123456789", 4), "6789");
    EXPECT_EQ(DiagnosticsBundle::byteSafeSuffix(QString::fromUtf8("aé"), 1), "");
    EXPECT_EQ(DiagnosticsBundle::byteSafeSuffix(QString::fromUtf8("aé"), 2),
              QString::fromUtf8("é"));

    // A header longer than the limit is cut before any partial or final multi-byte character.
    QList<DiagnosticsServerSummary> many;
    for (int i = 0; i < 200; ++i)
        many.append({QUuid::createUuid(), "Server", "host", 22, "user", "key", false, {}});
    const QString whole = report(many, "log", 100000);
    for (int limit = 9000; limit > 8940; --limit) { // a whole server line of cut points
        const QString cut = report(many, "log", limit);
        EXPECT_LE(bytes(cut), limit);
        EXPECT_GE(bytes(cut), limit - 3);
        EXPECT_TRUE(whole.startsWith(cut));
        EXPECT_LT(cut.back().unicode(), 0x80) << limit;
    }
}
