/*
 * Feeds sweep output to a PaneSweepReading in pieces and checks that its sample, and the memory it
 * writes to, match what the list parser and PaneSweepMemory make of the same bytes in one go. A
 * reading is started on a shared memory, takes the pieces in order and is then finished, which
 * yields a result to await. The reference path splits off the leading parts first and restores the
 * remaining lines from the memory after that. Since restoring changes a memory, the two paths work
 * on separate ones that were prepared alike.
 */
#include "PelicarteCore/tmux/PaneSweepReading.h"

#include "PelicarteCore/tmux/TmuxListParser.h"

#include "support/RunTask.h"

#include <QStringList>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

using SweepSample = PaneSweepReading::Sample;

// The fields are encoded before any cutting, so a piece can end inside a character that takes
// several UTF-8 bytes.
QByteArray unitJoined(const QStringList& fields) {
    return fields.join(QChar(0x1f)).toUtf8();
}

// A sweep line with the pane's state and the time its panes were listed.
QByteArray sweptPaneLine(const QString& session, const QString& tail, const QString& state) {
    return unitJoined({"work", session, "~t\u00eftle", tail, tail + "-b", "~cmd", "~tree", "1", "0",
                       state, "105"});
}

// One line feed stays with the part's text; the second belongs to the marker, which carries the
// part's status.
const QByteArray hostnamePart = "box.example\n\n\x1fpelicarte-part 0\n";

// The pointer is taken by value so that the coroutine's frame keeps the result alive while it
// waits.
QCoro::Task<SweepSample> awaitedSample(std::shared_ptr<CrossThreadResult<SweepSample>> result) {
    co_return co_await result->value();
}

SweepSample streamedSample(const std::shared_ptr<PaneSweepMemory>& memory, const QByteArray& output,
                           qsizetype partsBefore, qsizetype pieceSize) {
    const auto reading = PaneSweepReading::start(memory, partsBefore);
    // The last piece may be shorter, as mid() stops at the end. An empty output takes no piece at
    // all and is only finished.
    for (qsizetype at = 0; at < output.size(); at += pieceSize)
        reading->take(output.mid(at, pieceSize));
    return pelicarte::testing::runTask(awaitedSample(reading->finish()));
}

// What the whole output makes, as read before it was streamed.
SweepSample readWholeSample(PaneSweepMemory& memory, const QByteArray& output,
                            qsizetype partsBefore) {
    const TmuxListParser::TogetherThen read =
        TmuxListParser::parseTogetherThen(QString::fromUtf8(output), partsBefore);
    return {read.parts, TmuxListParser::parsePaneTails(memory.restore(read.rest))};
}

// A memory that kept the capture of pane %1, still since before its listing.
std::shared_ptr<PaneSweepMemory> primedMemory() {
    auto memory = std::make_shared<PaneSweepMemory>();
    // The pane's last output came at 100 and the listing at 105, so the capture is kept and a
    // later "=" can be filled from it.
    memory->restore(QString::fromUtf8(sweptPaneLine("a", "~kept", "41.$1.%1.100.80.24.0")));
    return memory;
}

} // namespace

// Split anywhere (within a character, a marker, a line feed), the output reads as it did whole:
// the same parts, panes and memory afterwards.
TEST(PaneSweepReading, ReadsAsTheWholeOutputDoesHoweverItIsSplit) {
    const QByteArray panes = sweptPaneLine("a", "~one\\ntwo \u2192 \\\\", "41.$1.%1.100.80.24.0") +
                             "\n\n" + sweptPaneLine("b", "~b\u00e9", "41.$2.%2.104.80.24.0") + "\n";
    // Both captures are "=", so this line can only be restored from the primed memory, which holds
    // "~kept" for the same pane state.
    const QByteArray kept = unitJoined(
        {"work", "a", "~new", "=", "=", "~cmd", "~tree", "", "1", "41.$1.%1.100.80.24.0", "113"});
    // In the case with bad bytes, EF BB BF is a byte order mark, E2 82 begins a three-byte
    // character that never ends, and FF occurs nowhere in UTF-8. Decoding piece by piece must
    // treat them as decoding the whole does.
    const struct {
        const char* name;
        QByteArray output;
        qsizetype partsBefore;
    } cases[] = {
        {"host then panes", hostnamePart + panes + "pl-walked 12 34\n", 1},
        {"last line unended", hostnamePart + panes + sweptPaneLine("c", "~c", "x"), 1},
        {"failed part", "oops\n\n\x1fpelicarte-part 2\n" + panes, 1},
        {"part never ended", "box\n" + panes, 1},
        {"marker first is text", "\x1fpelicarte-part 0\n\n\x1fpelicarte-part 0\n" + panes, 1},
        {"marks and bad bytes",
         "\xEF\xBB\xBFh\xE2\x82\n\n\x1fpelicarte-part 0\n\xEF\xBB\xBF" + panes + "\xFF\n", 1},
        {"kept capture", kept + "\n" + panes, 0},
        {"empty", "", 1},
    };
    for (const auto& c : cases)
        for (const qsizetype pieceSize : {qsizetype(1), qsizetype(5), c.output.size() + 1}) {
            // Every run starts from a fresh memory: one that had already restored these lines
            // would hold other captures and hide a difference.
            const auto whole = primedMemory();
            const SweepSample expected = readWholeSample(*whole, c.output, c.partsBefore);
            const auto memory = primedMemory();
            const SweepSample sample = streamedSample(memory, c.output, c.partsBefore, pieceSize);
            const QString label = QStringLiteral("%1, pieces of %2").arg(c.name).arg(pieceSize);
            EXPECT_EQ(sample.parts, expected.parts) << qPrintable(label);
            EXPECT_EQ(sample.tails, expected.tails) << qPrintable(label);
            EXPECT_EQ(memory->seenStates(), whole->seenStates()) << qPrintable(label);
            EXPECT_EQ(memory->walkedProcesses(), whole->walkedProcesses()) << qPrintable(label);
        }
}

// The streamed panes are the sweep's, not an empty reading that merely matches an empty one.
TEST(PaneSweepReading, ReadsTheHostAndEveryPane) {
    // The last line has no line feed, so its pane shows up only if finishing also reads what is
    // left over.
    const QByteArray output = hostnamePart + sweptPaneLine("a", "~x", "41.$1.%1.100.80.24.0") +
                              "\n" + sweptPaneLine("b", "~y", "41.$2.%2.100.80.24.0");
    const SweepSample sample = streamedSample(std::make_shared<PaneSweepMemory>(), output, 1, 7);
    EXPECT_EQ(sample.parts, (QList<std::optional<QString>>{QString("box.example\n")}));
    ASSERT_EQ(sample.tails.size(), 2);
    EXPECT_EQ(sample.tails[0].sessionName, "a");
    EXPECT_EQ(sample.tails[1].tail, "y");
    EXPECT_EQ(sample.tails[1].paneTitle, QString("t\u00eftle"));
}

// An output that never finished (its command failed) leaves the memory as it was.
TEST(PaneSweepReading, AnUnfinishedOutputChangesNoMemory) {
    const auto memory = primedMemory();
    const QString before = memory->seenStates();
    const auto reading = PaneSweepReading::start(memory, 0);
    reading->take(sweptPaneLine("b", "~y", "41.$2.%2.100.80.24.0") + "\n");
    // Work already queued on the pool must end before the memory is looked at, or a late change
    // would go unnoticed. The line's state, 100 against 105, is one that restoring would have
    // kept.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(memory->seenStates(), before);
}
