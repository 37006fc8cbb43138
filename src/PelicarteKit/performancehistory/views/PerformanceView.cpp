/*
 * Lays the page's sections out in a scroll area and fills them all through redraw. Changes in the
 * snapshots or the group inputs reach redraw through a NextTurnRedraw, while choosing a window or
 * clicking the legend changes the state first and then calls it directly. Each redraw reads the
 * snapshots, the clock and the hidden lines once and hands them to every section. The chart's
 * lines are kept between redraws in m_series, with m_seriesInputs recording what they stand for,
 * so that they can be moved on instead of rebuilt.
 */
#include "PelicarteKit/performancehistory/views/PerformanceView.h"

#include "PelicarteKit/events/NextTurnRedraw.h"
#include "PelicarteKit/performancehistory/LiveSessionCounts.h"
#include "PelicarteKit/performancehistory/PerformanceHistoryReading.h"
#include "PelicarteKit/performancehistory/views/KpiGrid.h"
#include "PelicarteKit/performancehistory/views/StartedEndedStrip.h"
#include "PelicarteKit/performancehistory/views/TrendSection.h"
#include "PelicarteKit/preferences/DefaultsStoreAsking.h"
#include "PelicarteKit/preferences/DefaultsStoreReading.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include "PelicarteCore/presentation/TrendSeriesVisibility.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <span>

namespace pelicarte {

namespace {

QWidget* makeHeader(QWidget* parent) {
    using SettingsStyle::TextStyle;
    auto* const header = new QWidget(parent);
    auto* const layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    const QPalette& palette = parent->palette();
    layout->addWidget(SettingsStyle::label(PerformanceView::tr("Sessions over time"),
                                           TextStyle::title2, QFont::Bold,
                                           palette.color(QPalette::WindowText), header));
    layout->addWidget(SettingsStyle::label(
        PerformanceView::tr("Recorded automatically while Pelicarte is open. A snapshot is taken "
                            "once a minute; gaps in the chart are times the app wasn't running."),
        TextStyle::callout, QFont::Normal, SettingsStyle::secondary(palette), header, true));
    return header;
}

QFrame* makeDivider(QWidget* parent) {
    auto* const divider = new QFrame(parent);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    // A plain line frame is drawn in the foreground role's colour, so this sets the divider's
    // shade.
    divider->setForegroundRole(QPalette::Mid);
    return divider;
}

QLabel* makeFootnote(QWidget* parent) {
    QLabel* const footnote = SettingsStyle::label(
        PerformanceView::tr("\"Started\" and \"ended\" are inferred by comparing each one-minute "
                            "snapshot to the one before it. Sessions that come and go entirely "
                            "between two snapshots aren't counted — at a one-minute cadence that "
                            "only happens for very short-lived runs."),
        SettingsStyle::TextStyle::caption, QFont::Normal,
        SettingsStyle::secondary(parent->palette()), parent, true);
    footnote->setContentsMargins(0, 4, 0, 0);
    return footnote;
}

// Where `newer` carries on from `older`: the index of its first snapshot that `older` lacks, when
// it holds `older`'s snapshots in their order, less only some of the oldest that lie before the
// cut-off.
std::optional<qsizetype> firstAddedSnapshot(const QList<PerformanceSnapshot>& older,
                                            const QList<PerformanceSnapshot>& newer,
                                            qint64 cutOffMs) {
    // Nothing was added, so the index is the end of the list and the caller's span comes out
    // empty.
    if (older == newer)
        return newer.size();
    // An empty `newer` counts all of `older` as dropped, which also ends the loop below before it
    // calls constFirst on an empty list.
    qsizetype dropped = newer.isEmpty() ? older.size() : 0;
    // Looks for the place in `older` where `newer` begins. With A B C against B C D, one is
    // dropped and two are kept, so the result is 2, the index of D. Without a match everything is
    // dropped and nothing kept, and the result can then only be 0 or none.
    while (dropped < older.size() && older[dropped] != newer.constFirst())
        ++dropped;
    const qsizetype kept = older.size() - dropped;
    // The size test must come first: std::equal reads as many elements from `newer` as `older` has
    // left, and would run past the end of a shorter list.
    if (kept > newer.size() || !std::equal(older.cbegin() + dropped, older.cend(), newer.cbegin()))
        return std::nullopt;
    // A dropped snapshot at or after the cut-off still belongs to the window, so lines that
    // include it can't be carried on and the caller has to rebuild.
    const bool droppedShown =
        std::any_of(older.cbegin(), older.cbegin() + dropped, [=](const PerformanceSnapshot& each) {
            return each.timestamp.toMSecsSinceEpoch() >= cutOffMs;
        });
    return droppedShown ? std::nullopt : std::optional(kept);
}

} // namespace

// The clock and the history are held by reference, so both must outlive the page.
PerformanceView::PerformanceView(Sources sources, const Clock& clock, QWidget* parent)
    : QScrollArea(parent), m_sources(std::move(sources)), m_clock(clock) {
    setObjectName(QStringLiteral("performanceView"));
    setWindowTitle(tr("Performance"));
    setAccessibleName(tr("Performance"));
    // The page takes the viewport's width, so narrowing the view reflows the tiles and wraps the
    // text instead of scrolling sideways.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* const page = new QWidget(this);
    page->setObjectName(QStringLiteral("performancePage"));
    auto* const layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);
    m_kpiGrid = new KpiGrid(page);
    m_trend = new TrendSection(page);
    m_strip = new StartedEndedStrip(page);
    layout->addWidget(makeHeader(page));
    layout->addWidget(m_kpiGrid);
    // Comes to 4 - 9 = -5. The 18 repeats the layout spacing set above, so the two change
    // together.
    layout->addSpacing(4 - 18 / 2);
    layout->addWidget(makeDivider(page));
    layout->addSpacing(4 - 18 / 2);
    layout->addWidget(m_trend);
    layout->addWidget(m_strip);
    layout->addWidget(makeFootnote(page));
    layout->addStretch(1);
    setWidget(page);

    connect(m_trend, &TrendSection::windowChosen, this, &PerformanceView::chooseWindow);
    connect(m_trend, &TrendSection::legendClicked, this, &PerformanceView::toggleSeries);
    auto* const later = new NextTurnRedraw([this] { redraw(); }, this);
    later->follow(m_sources.history.performanceSnapshots());
    // The live counts are worked out from these inputs and can change without a new snapshot, so
    // following the history alone would leave the tiles stale.
    m_sources.groupInputs.changes.follow(*later);
    // Comes last because redraw uses all three sections.
    redraw();
}

// A preference that was never set reads as an empty string. The defaults pointer must be set,
// although Sources starts it at null.
QString PerformanceView::hiddenTrendSeriesRaw() const {
    return m_sources.defaults->string(QLatin1String(hiddenTrendSeriesKey)).value_or(QString());
}

// Builds from the model and the clock without touching m_series or m_seriesInputs, so calling it
// doesn't affect the next redraw.
ChartSeries PerformanceView::chartSeries() const {
    return ChartSeries::build(m_sources.history.performanceSnapshots().get(), m_window,
                              TrendSeriesVisibility::parse(hiddenTrendSeriesRaw()), m_clock.now());
}

const ChartSeries& PerformanceView::currentSeries(const QList<PerformanceSnapshot>& snapshots,
                                                  const QString& hiddenRaw,
                                                  const QSet<QString>& hidden,
                                                  const QDateTime& now) {
    const qint64 cutOff = TrendWindows::cutOff(m_window, now).toMSecsSinceEpoch();
    // Lines are moved on only if the window and hidden lines are the same and the cut-off hasn't
    // gone back. A clock set back moves the cut-off earlier and forces a rebuild.
    const bool movesOn = m_seriesInputs && m_seriesInputs->window == m_window &&
                         m_seriesInputs->hiddenRaw == hiddenRaw &&
                         m_seriesInputs->cutOffMs <= cutOff;
    const std::optional<qsizetype> added =
        movesOn ? firstAddedSnapshot(m_seriesInputs->snapshots, snapshots, cutOff) : std::nullopt;
    // The fallback to 0 only keeps the span valid when `added` is empty; the test below then stops
    // before using it. The span points into `snapshots` and serves this call only.
    const std::span<const PerformanceSnapshot> later(snapshots.constData() + added.value_or(0),
                                                     size_t(snapshots.size() - added.value_or(0)));
    // A refusal from advance also leads to a full build, which replaces whatever m_series held.
    if (!added || !m_series.advance(later, cutOff, hidden))
        m_series = ChartSeries::build(snapshots, m_window, hidden, now);
    // Recorded after either path, so that the next call compares with what m_series now stands
    // for. QList is implicitly shared, so keeping the snapshots doesn't copy each one.
    m_seriesInputs = SeriesInputs{snapshots, m_window, hiddenRaw, cutOff};
    return m_series;
}

void PerformanceView::redraw() {
    const QList<PerformanceSnapshot>& snapshots = m_sources.history.performanceSnapshots().get();
    // One time serves all sections, so the tiles, the chart and the strip agree on where the
    // window starts.
    const QDateTime now = m_clock.now();
    const QString hiddenRaw = hiddenTrendSeriesRaw();
    const QSet<QString> hidden = TrendSeriesVisibility::parse(hiddenRaw);
    m_kpiGrid->setFigures(m_sources.history.liveSessionCounts(), snapshots, now);
    m_trend->present(currentSeries(snapshots, hiddenRaw, hidden, now), hidden, m_window);
    m_strip->present(snapshots, m_window, now);
}

void PerformanceView::chooseWindow(TrendWindow window) {
    // The changed window no longer matches m_seriesInputs, so the redraw builds the lines anew.
    m_window = window;
    redraw();
}

void PerformanceView::toggleSeries(const QString& label) {
    // Stored before the redraw, which reads the hidden lines back from the defaults; the page
    // keeps no setting of its own beside them.
    m_sources.defaultsAsking->set(QLatin1String(hiddenTrendSeriesKey),
                                  TrendSeriesVisibility::toggling(label, hiddenTrendSeriesRaw()));
    redraw();
}

} // namespace pelicarte
