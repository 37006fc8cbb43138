/*
 * Assembles the trend heading, window picker, chart and legend, and shows a message in place of
 * the chart when there is nothing to draw. User choices leave as signals: the picker's
 * windowChosen is passed on, and a legend click is reported with its label. The section does not
 * store which lines are hidden, so the owner answers by calling present(), which brings picker,
 * legend, message and chart into line with the given state.
 */
#include "PelicarteKit/performancehistory/views/TrendSection.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/performancehistory/views/AdaptiveGridLayout.h"
#include "PelicarteKit/performancehistory/views/TrendCategory.h"
#include "PelicarteKit/performancehistory/views/TrendChart.h"
#include "PelicarteKit/performancehistory/views/TrendLegendEntry.h"
#include "PelicarteKit/performancehistory/views/TrendWindowPicker.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace pelicarte {

namespace {

constexpr int legendColumnWidth = 120;
constexpr int standInMinimumHeight = 200;

QLabel* makeStandIn(QWidget* parent) {
    auto* const label =
        SettingsStyle::label({}, SettingsStyle::TextStyle::callout, QFont::Normal,
                             SettingsStyle::secondary(parent->palette()), parent, true);
    label->setObjectName(QStringLiteral("trendStandIn"));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(standInMinimumHeight);
    // The object name in the selector keeps the background and rounded corners on this label
    // alone.
    label->setStyleSheet(
        QStringLiteral("QLabel#trendStandIn { background: %1; border-radius: 10px; }")
            .arg(SettingsStyle::secondary(parent->palette(), 0.06).name(QColor::HexArgb)));
    return label;
}

} // namespace

TrendSection::TrendSection(QWidget* parent)
    : QWidget(parent), m_picker(new TrendWindowPicker(this)), m_area(new QStackedWidget(this)),
      m_standIn(makeStandIn(this)), m_chart(new TrendChart(this)) {
    setObjectName(QStringLiteral("trendSection"));
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* const header = new QHBoxLayout;
    header->addWidget(SettingsStyle::label(tr("Trend"), SettingsStyle::TextStyle::title3,
                                           QFont::DemiBold, palette().color(QPalette::WindowText),
                                           this));
    header->addStretch();
    header->addWidget(m_picker);
    layout->addLayout(header);

    // With a Maximum policy the stack never grows past its size hint, so spare height in the
    // section does not stretch it.
    m_area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_area->addWidget(m_standIn);
    m_area->addWidget(m_chart);
    layout->addWidget(m_area);

    auto* const legendBox = new QWidget(this);
    legendBox->setContentsMargins(0, 2, 0, 0);
    auto* const legendGrid = new AdaptiveGridLayout(legendColumnWidth, 8, 6, legendBox);
    legendGrid->setContentsMargins(0, 2, 0, 0);
    for (const TrendCategory& category : TrendCategory::all(IconCatalogue::accent(palette()))) {
        auto* const entry = new TrendLegendEntry(category.label, category.color, legendBox);
        // clicked comes from a click and not from setChecked(), so present() can update the
        // entries without sending legendClicked back. The label is captured by copy because the
        // category list is gone once the loop ends.
        connect(entry, &QAbstractButton::clicked, this,
                [this, label = category.label] { Q_EMIT legendClicked(label); });
        legendGrid->addWidget(entry);
        m_legend.append(entry);
    }
    layout->addWidget(legendBox);
    connect(m_picker, &TrendWindowPicker::windowChosen, this, &TrendSection::windowChosen);
}

void TrendSection::present(const ChartSeries& series, const QSet<QString>& hidden,
                           TrendWindow window) {
    // Moves the picker without emitting windowChosen, so presenting a state cannot start another
    // round.
    m_picker->setWindow(window);
    // Has to come before the allHidden test, which reads the state back from the entries.
    for (TrendLegendEntry* entry : m_legend)
        entry->setShown(!hidden.contains(entry->label()));
    const bool allHidden =
        std::none_of(m_legend.cbegin(), m_legend.cend(),
                     [](const TrendLegendEntry* entry) { return entry->isShown(); });
    // Hidden lines take precedence over missing data, so the message names the cause the user can
    // undo. When neither holds, the old text stays in the label, out of sight behind the chart.
    if (allHidden)
        m_standIn->setText(tr("All categories are hidden. Click a category below to show it again."));
    else if (!series.hasPoints())
        m_standIn->setText(tr("No data collected for this window yet. Keep the app open and the "
                              "trend will start filling in within a minute."));
    m_area->setCurrentWidget(allHidden || !series.hasPoints() ? static_cast<QWidget*>(m_standIn)
                                                              : m_chart);
    // Worked out anew on each call, so a changed accent in the palette reaches the "Total" line.
    QHash<QString, QColor> colours;
    for (const TrendCategory& category : TrendCategory::all(IconCatalogue::accent(palette())))
        colours.insert(category.label, category.color);
    // Runs even while the message is showing: an empty series clears the old lines, and the chart
    // itself skips a plot that would change nothing.
    m_chart->plot(series, colours);
}

// The label keeps its last text while the chart is up, so the current page decides, not the text.
std::optional<QString> TrendSection::standInText() const {
    if (m_area->currentWidget() != m_standIn)
        return std::nullopt;
    return m_standIn->text();
}

} // namespace pelicarte
