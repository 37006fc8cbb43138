#include "OffscreenBenchMain.h"

#include "PelicarteKit/reading/views/MarkdownMessage.h"
#include "PelicarteKit/reading/views/ReadingConversationView.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <vector>

namespace {

using namespace pelicarte;

constexpr int conversationLength = 5000;
constexpr int layoutWidth = 800;

QString generatedText(int i) {
    switch (i % 4) {
    case 0:
        return QStringLiteral("Here is the change:\n\n```\nfn step_%1() {\n    let value = compute(%1);"
                              "\n    println!(\"{}\", value);\n}\n```")
            .arg(i);
    case 1:
        return QStringLiteral("| File | Lines |\n|---|---|\n| src/a_%1.c | 120 |\n| src/b.c | 80 |")
            .arg(i);
    case 2:
        return QStringLiteral("1. Read `/srv/app/main.c`\n2. Run the tests\n3. Fix item %1").arg(i);
    default:
        return QStringLiteral("A long paragraph %1 with **strong** words, `code`, links to "
                              "https://example.org and the path /srv/app/main.c, long enough to "
                              "wrap over several lines at the layout width of the readable view, "
                              "so that measuring it costs what a real message costs.")
            .arg(i);
    }
}

QList<ReadingMessage> generatedConversation() {
    QList<ReadingMessage> messages;
    for (int i = 0; i < conversationLength; ++i) {
        ReadingMessage message;
        message.id = i;
        message.role = i % 3 == 0 ? ReadingRole::user : ReadingRole::assistant;
        message.text = generatedText(i);
        message.timestamp = QDateTime::currentDateTimeUtc().addSecs(-conversationLength + i);
        messages.append(message);
    }
    return messages;
}

// One frame as the event loop makes it: what the last step posted (layout requests, an idle
// measuring slice) is dispatched, rows it dropped are deleted, then paint. Left undispatched, the
// posted events would pile up over thousands of frames and slow every widget's deletion.
void paintFrame(ReadingConversationView& view) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&frame);
}

std::unique_ptr<ReadingConversationView> shownConversation(const QList<ReadingMessage>& messages) {
    auto view = std::make_unique<ReadingConversationView>();
    view->resize(layoutWidth, 700);
    view->show();
    ReadingConversationView::Inputs inputs;
    inputs.messages = messages;
    inputs.assistantName = QStringLiteral("Claude");
    view->setInputs(std::move(inputs));
    view->scrollToTail(false);
    return view;
}

// About 1 MB of running text in paragraphs of about 4,000 characters; a fresh text each round.
QString megabyteText(int round) {
    const QString sentence =
        QStringLiteral("Words with `code` and **strong** and a /srv/path.c here. ");
    QString text;
    while (text.size() < (1 << 20))
        text += sentence + (text.size() % 4000 < 60 ? QStringLiteral("\n\n") : QString());
    return text + QString::number(round);
}

// A short conversation that ends with a 1 MB answer.
QList<ReadingMessage> conversationEndingInAMegabyte(int round) {
    QList<ReadingMessage> messages = generatedConversation().mid(0, 20);
    ReadingMessage answer = messages.last();
    answer.id += 1;
    answer.role = ReadingRole::assistant;
    answer.text = megabyteText(round);
    messages.append(answer);
    return messages;
}

// Wheel steps of 120 points from where the view is to the top, one frame each.
void scrollToTheTop(ReadingConversationView& view, std::vector<double>& frames) {
    QScrollBar* const bar = view.verticalScrollBar();
    QElapsedTimer clock;
    while (bar->value() > 0) {
        clock.start();
        bar->setValue(bar->value() - 120);
        paintFrame(view);
        frames.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
}

void reportFrames(benchmark::State& state, std::vector<double>& frames) {
    std::sort(frames.begin(), frames.end());
    state.counters["frames"] = double(frames.size());
    state.counters["p99_ms"] =
        frames.empty() ? 0 : frames[size_t(double(frames.size() - 1) * 0.99)];
}

// From publication to the first painted frame at the end.
void BM_FirstFrameAtTheEnd(benchmark::State& state) {
    const QList<ReadingMessage> messages = generatedConversation();
    for (auto _ : state) {
        const std::unique_ptr<ReadingConversationView> view = shownConversation(messages);
        paintFrame(*view);
    }
}
BENCHMARK(BM_FirstFrameAtTheEnd)->Unit(benchmark::kMillisecond);

// Wheel steps of 120 points from the end to the top; each frame measures, makes or recycles rows
// and paints. Reports the 99th percentile of the frames.
void BM_ScrollFromTheEndToTheTop(benchmark::State& state) {
    const QList<ReadingMessage> messages = generatedConversation();
    std::vector<double> frames;
    for (auto _ : state) {
        const std::unique_ptr<ReadingConversationView> view = shownConversation(messages);
        scrollToTheTop(*view, frames);
    }
    reportFrames(state, frames);
}
BENCHMARK(BM_ScrollFromTheEndToTheTop)->Unit(benchmark::kMillisecond)->Iterations(1);

// A conversation that ends in a 1 MB answer, from publication to the first painted frame at its
// end: what the user waits for when such an answer arrives.
void BM_OneMegabyteMessageShown(benchmark::State& state) {
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<ReadingMessage> messages = conversationEndingInAMegabyte(++round);
        state.ResumeTiming();
        const std::unique_ptr<ReadingConversationView> view = shownConversation(messages);
        paintFrame(*view);
    }
}
BENCHMARK(BM_OneMegabyteMessageShown)->Unit(benchmark::kMillisecond);

// Wheel steps from the end of the 1 MB answer to the top of the conversation; each frame lays
// out what comes into view. Reports the 99th percentile of the frames.
void BM_ScrollThroughTheMegabyteMessage(benchmark::State& state) {
    const QList<ReadingMessage> messages = conversationEndingInAMegabyte(0);
    std::vector<double> frames;
    for (auto _ : state) {
        const std::unique_ptr<ReadingConversationView> view = shownConversation(messages);
        paintFrame(*view);
        scrollToTheTop(*view, frames);
    }
    reportFrames(state, frames);
}
BENCHMARK(BM_ScrollThroughTheMegabyteMessage)->Unit(benchmark::kMillisecond)->Iterations(1);

// A 1 MB message parsed, rendered inline and measured (its texts estimated until a view reaches
// them), then measured again at the same width.
void BM_OneMegabyteMessage(benchmark::State& state) {
    int round = 0;
    double again = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString text = megabyteText(++round);
        state.ResumeTiming();
        MarkdownMessage message(text, true, 15, 4, {});
        benchmark::DoNotOptimize(message.heightForWidth(layoutWidth));
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(message.heightForWidth(layoutWidth));
        again = double(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["again_ms"] = again;
}
BENCHMARK(BM_OneMegabyteMessage)->Unit(benchmark::kMillisecond);

// Hostile inline text: 100,000 nested brackets, rendered inline (a fresh text each round).
void BM_NestedBrackets(benchmark::State& state) {
    const QString brackets = QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
    int round = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(InlineText::render(brackets + QString::number(++round), true));
}
BENCHMARK(BM_NestedBrackets)->Unit(benchmark::kMillisecond);

// A 1 MB code block on one line, laid out and painted: it scrolls sideways, never wraps.
void BM_OneMegabyteCodeLine(benchmark::State& state) {
    const QString code = QStringLiteral("```\n") + QString(1 << 20, QLatin1Char('x'));
    int round = 0;
    for (auto _ : state) {
        MarkdownMessage message(code + QString::number(++round), true, 15, 4, {});
        message.resize(layoutWidth, message.heightForWidth(layoutWidth));
        QImage frame(message.size(), QImage::Format_ARGB32_Premultiplied);
        message.render(&frame);
    }
}
BENCHMARK(BM_OneMegabyteCodeLine)->Unit(benchmark::kMillisecond);

// A refresh that appends one message lays out only the new row.
void BM_AppendOneMessage(benchmark::State& state) {
    QList<ReadingMessage> messages = generatedConversation();
    const std::unique_ptr<ReadingConversationView> view = shownConversation(messages);
    // The first frame brings the scroll bar, which narrows the rows; then the earlier rows are
    // measured at that width, as idle slices would, so only the append counts.
    paintFrame(*view);
    view->measureAll();
    qsizetype laidOut = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ReadingMessage next = messages.last();
        next.id += 1;
        next.text = generatedText(int(next.id)) + QString::number(next.id);
        messages.append(next);
        const qsizetype before = view->layoutCount();
        state.ResumeTiming();
        ReadingConversationView::Inputs inputs;
        inputs.messages = messages;
        inputs.assistantName = QStringLiteral("Claude");
        view->setInputs(std::move(inputs));
        view->scrollToTail(false);
        paintFrame(*view);
        laidOut = view->layoutCount() - before;
    }
    state.counters["rows_laid_out"] = double(laidOut);
}
BENCHMARK(BM_AppendOneMessage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return runOffscreenBenchmarks(argc, argv); }
