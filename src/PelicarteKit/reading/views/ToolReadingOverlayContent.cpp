/*
 * Builds the overlay's banners, status strips and content pages from the current state.
 * renderStrips and renderContent throw away what they showed before and build it anew, while the
 * make functions return fresh widgets for a layout to adopt. renderContent shows a loading page
 * until hasLoadedOnce is set, then lets makeContent pick a page by the kind of content. The
 * conversation widget is the exception to rebuilding: it is kept in m_conversation and moved into
 * each new conversation page. Colours are chosen from isLight() during building, so a widget keeps
 * the shades it was built with.
 */
#include "PelicarteKit/reading/views/ToolReadingOverlay.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/icons/SymbolLabel.h"
#include "PelicarteKit/reading/views/ReadingColors.h"
#include "PelicarteKit/reading/views/ReadingConversationView.h"
#include "PelicarteKit/reading/views/ReadingStripFrame.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pelicarte {

// Text styles as scales of the body font.
namespace readingTextStyle {
// Factors for textLabel and the button fonts: with a 10-point body font, caption gives 8.5 points
// and caption2 gives 8.
constexpr qreal caption = 0.85;
constexpr qreal caption2 = 0.8;
constexpr qreal subheadline = 0.93;
constexpr qreal headline = 1.0;
} // namespace readingTextStyle

namespace {

// Passing the owner to the constructor installs the layout on it, so the owner must not have a
// layout yet; Qt would refuse a second one. The owner also deletes the layout.
QHBoxLayout* overlayRow(QWidget* owner, int spacing, QMargins margins) {
    auto* const layout = new QHBoxLayout(owner);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

QVBoxLayout* overlayColumn(QWidget* owner, int spacing, QMargins margins = {}) {
    auto* const layout = new QVBoxLayout(owner);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

} // namespace

// ---- Small pieces ----

QLabel* ToolReadingOverlay::textLabel(const QString& text, qreal scale, bool secondary,
                                      QWidget* parent) {
    // The factor is applied to the font the new label starts with. Callers that want bold text
    // must therefore copy the label's font afterwards and change just the weight, or the scaled
    // size is lost.
    auto* const label = new QLabel(text, parent);
    // Server text is never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    // Primary text keeps the palette's own colour; secondary text alone gets a colour picked for
    // the light or dark look.
    if (secondary) {
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, ReadingColors::secondaryText(isLight()));
        label->setPalette(colours);
    }
    return label;
}

QWidget* ToolReadingOverlay::divider() {
    auto* const line = new QWidget(this);
    line->setObjectName(QStringLiteral("divider"));
    line->setFixedHeight(1);
    // A plain QWidget does not paint its Window colour unless auto-fill is on; without this the
    // one-pixel line would be invisible.
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, ReadingColors::secondaryFill(isLight(), 0.3, 0.4));
    line->setPalette(colours);
    return line;
}

// Piles the pieces from top to bottom without gaps. A filling widget takes the spare height; with
// none, a stretch takes it, so the pieces stay at the top instead of spreading out. The new
// container adopts the widgets passed in.
QWidget* ToolReadingOverlay::stacked(std::initializer_list<QWidget*> pieces, QWidget* filling) {
    auto* const stack = new QWidget(this);
    auto* const layout = overlayColumn(stack, 0);
    for (QWidget* const piece : pieces)
        layout->addWidget(piece);
    if (filling)
        layout->addWidget(filling, 1);
    else
        layout->addStretch(1);
    return stack;
}

// The button starts as a child of the overlay because its final row may not exist yet. Callers
// move it into that row, which then also governs its lifetime.
QWidget* ToolReadingOverlay::makeReportButton(const QString& label, const QString& help) {
    auto* const button = new QPushButton(label, this);
    button->setObjectName(QStringLiteral("reportButton"));
    button->setFlat(true);
    // Tooltips can be read as rich text, so the help is escaped first; the accessible description
    // takes the plain string as it is.
    button->setToolTip(Qt::convertFromPlainText(help));
    button->setAccessibleDescription(help);
    QFont font = button->font();
    font.setPointSizeF(font.pointSizeF() * readingTextStyle::caption2);
    font.setWeight(QFont::DemiBold);
    button->setFont(font);
    QPalette colours = button->palette();
    colours.setColor(QPalette::ButtonText, IconCatalogue::accent(colours));
    button->setPalette(colours);
    connect(button, &QPushButton::clicked, this, &ToolReadingOverlay::reportMisrender);
    return button;
}

// ---- Header and connection banner ----

QWidget* ToolReadingOverlay::makeBanner() {
    auto* const header =
        new ReadingStripFrame(ReadingColors::thinMaterial(isLight()), std::nullopt, this);
    header->setObjectName(QStringLiteral("banner"));
    auto* const layout = overlayRow(header, 8, {12, 8, 12, 8});
    layout->addWidget(symbolLabel(QStringLiteral("text.bubble.fill"), 18,
                                  IconCatalogue::accent(palette()), header));
    auto* const titles = new QWidget(header);
    auto* const lines = overlayColumn(titles, 1);
    QLabel* const name = textLabel(tr("Readable view"), readingTextStyle::caption, false, titles);
    // Taken from the label after textLabel has scaled it, so the title becomes semi-bold at
    // caption size rather than body size.
    QFont bold = name->font();
    bold.setWeight(QFont::DemiBold);
    name->setFont(bold);
    lines->addWidget(name);
    lines->addWidget(textLabel(tr("Just the conversation — type below to reply."),
                               readingTextStyle::caption2, true, titles));
    layout->addWidget(titles, 1);
    auto* const detailed = new QPushButton(
        IconCatalogue::icon(QStringLiteral("terminal"), palette().color(QPalette::HighlightedText)),
        tr("Detailed view"), header);
    detailed->setObjectName(QStringLiteral("detailedView"));
    detailed->setDefault(false);
    QPalette prominent = detailed->palette();
    // The accent is set as the button's fill, so its text, like the icon above, switches to the
    // highlighted-text colour to stay readable on it.
    prominent.setColor(QPalette::Button, IconCatalogue::accent(prominent));
    prominent.setColor(QPalette::ButtonText, prominent.color(QPalette::HighlightedText));
    detailed->setPalette(prominent);
    // A click only passes the request on through closeRequested; no widget is hidden or deleted
    // here.
    connect(detailed, &QPushButton::clicked, this, &ToolReadingOverlay::closeRequested);
    layout->addWidget(detailed);
    return header;
}

QWidget* ToolReadingOverlay::makeConnectionBanner() {
    const QColor orange = ReadingColors::systemOrange(isLight());
    auto* const banner =
        new ReadingStripFrame(ReadingColors::withOpacity(orange, 0.12), std::nullopt, this);
    banner->setObjectName(QStringLiteral("connectionStatusBanner"));
    auto* const layout = overlayRow(banner, 8, {10, 10, 10, 10});
    layout->addWidget(symbolLabel(QStringLiteral("wifi.exclamationmark"), 16,
                                  ReadingColors::primaryText(isLight()), banner),
                      0, Qt::AlignTop);
    // Created empty and kept in a member so its wording can change without rebuilding the banner.
    // Building a second banner would point the member at the new label.
    m_connectionText = textLabel(QString(), readingTextStyle::subheadline, false, banner);
    m_connectionText->setObjectName(QStringLiteral("connectionText"));
    layout->addWidget(m_connectionText, 1);
    return banner;
}

// ---- Status strips ----

QWidget* ToolReadingOverlay::makeStatusStrip(const QString& symbolName, const QString& text,
                                             QWidget* trailing) {
    // The outer widget holds the tinted bar and the divider below it, so removing the strip
    // removes its line as well.
    auto* const strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("statusStrip"));
    auto* const stack = overlayColumn(strip, 0);
    auto* const bar = new ReadingStripFrame(ReadingColors::secondaryFill(isLight(), 0.06, 0.12),
                                            std::nullopt, strip);
    auto* const layout = overlayRow(bar, 6, {14, 5, 14, 5});
    layout->addWidget(symbolLabel(symbolName, 12, ReadingColors::secondaryText(isLight()), bar));
    QLabel* const label = textLabel(text, readingTextStyle::caption2, true, bar);
    label->setObjectName(QStringLiteral("stripText"));
    layout->addWidget(label, 1);
    // The trailing widget was made with another parent. Moving it into the bar places it in the
    // row and makes it go when the strip is deleted.
    if (trailing) {
        layout->addSpacing(6);
        trailing->setParent(bar);
        layout->addWidget(trailing);
    }
    stack->addWidget(bar);
    stack->addWidget(divider());
    return strip;
}

void ToolReadingOverlay::renderStrips() {
    // The cast is unchecked, so m_strips must already carry a QVBoxLayout when this runs.
    auto* const layout = static_cast<QVBoxLayout*>(m_strips->layout());
    // takeAt hands over the layout item but not its widget, so both are deleted. Leaving out the
    // widget would keep the old strip on screen as an orphan. Index 0 is right each time because
    // the remaining items move up.
    while (QLayoutItem* const item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool messages = std::holds_alternative<ReadingViewContent::Messages>(state.content.value);
    // A stale pill silences the two notices about the content, since they would describe data
    // already marked as old. With a pill and 3 undisplayed records, just the pill appears; without
    // it, the count is shown. The report flash depends on neither and comes last.
    if (stalePill)
        layout->addWidget(
            makeStatusStrip(QStringLiteral("clock.arrow.circlepath"), stalePillText(*stalePill)));
    // Both flags lead to the same wording, so a single strip is shown even when both are set. It
    // needs a message list on display, as it speaks of the conversation shown.
    if (!stalePill && messages && (state.resolvedByNewestFallback || state.resolvedByAmbiguousCwd))
        layout->addWidget(makeStatusStrip(
            QStringLiteral("questionmark.circle"),
            tr("Showing the most recent conversation for this project — it may not match this "
               "pane.")));
    if (!stalePill && messages && state.undisplayedRecordCount >= 1)
        layout->addWidget(makeStatusStrip(
            QStringLiteral("eye.trianglebadge.exclamationmark"),
            undisplayedChipText(state.undisplayedRecordCount),
            makeReportButton(tr("Report"), tr("Save this session’s transcript locally so the "
                                              "rendering gap can be fixed"))));
    if (reportFlash)
        layout->addWidget(makeStatusStrip(QStringLiteral("checkmark.circle"), *reportFlash));
}

QString ToolReadingOverlay::stalePillText(const ReadingContentHysteresis::StalePill& pill) {
    // The variant is tested for Reconnecting first; what is left must be Refreshing, since
    // std::get throws on another alternative. A refreshing pill aged 12 reads "Refreshing —
    // showing as of 12s ago".
    if (const auto* const reconnecting = std::get_if<ReadingContentHysteresis::Reconnecting>(&pill))
        return QStringLiteral("Live view interrupted — showing as of %1s ago")
            .arg(reconnecting->ageSeconds);
    return QStringLiteral("Refreshing — showing as of %1s ago")
        .arg(std::get<ReadingContentHysteresis::Refreshing>(pill).ageSeconds);
}

QString ToolReadingOverlay::undisplayedChipText(qint64 count) {
    // One has its own singular wording. Zero would come out as "0 items", but renderStrips asks
    // for this text from 1 upwards.
    if (count == 1)
        return QStringLiteral("1 item couldn’t be displayed");
    return QString::number(count) + QStringLiteral(" items couldn’t be displayed");
}

QString ToolReadingOverlay::salvagedRecordLine(const ReadingSalvagedRecord& record) {
    // A record of type "note" with 120 bytes reads "Unrecognized entry — note, 120 bytes". The
    // type is inserted unchanged, which suits the plain-text label that shows it.
    return QStringLiteral("Unrecognized entry — ") + record.recordType + QStringLiteral(", ") +
           QString::number(record.byteCount) + QStringLiteral(" bytes");
}

// ---- Content states ----

void ToolReadingOverlay::renderContent() {
    // Must come before the loop: makeConversation makes the long-lived conversation widget a child
    // of the page, and deleting a page deletes its children.
    keepContainersAcrossRender();
    while (m_content->count() > 0) {
        QWidget* const page = m_content->widget(0);
        // removeWidget takes the page out of the stack without destroying it, hence the separate
        // delete. The count drops by one each round, which ends the loop.
        m_content->removeWidget(page);
        delete page;
    }
    // Before the first load, state.content is not consulted, so its initial value cannot flash up
    // as an ended or unreachable session.
    QWidget* const page = hasLoadedOnce
                              ? makeContent(state.content)
                              : makePlaceholder(QString(), {tr("Loading the conversation…")}, true);
    m_content->addWidget(page);
    m_content->setCurrentWidget(page);
}

QWidget* ToolReadingOverlay::makeContent(const ReadingViewContent& content) {
    using Content = ReadingViewContent;
    // The visitor is compiled once per alternative and if constexpr keeps the matching branch. The
    // last branch has no type test: an alternative not named above it gets the "session has ended"
    // page, so a newly added kind needs its own branch before it. The transcript views are passed
    // as the filling widget and take the spare height, whereas the salvaged list sits at the top.
    return std::visit(
        [this](const auto& value) -> QWidget* {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Content::Messages>)
                return makeConversation(value);
            else if constexpr (std::is_same_v<T, Content::SalvagedRecords>)
                return stacked({makeParseFailureBanner(), makeSalvagedRecordList(value.records)});
            else if constexpr (std::is_same_v<T, Content::RawText>)
                return stacked({makeRawTextHeader()}, makeRawTranscript(value.text));
            else if constexpr (std::is_same_v<T, Content::RawTextAfterParseFailure>)
                return stacked({makeParseFailureBanner()}, makeRawTranscript(value.text));
            else if constexpr (std::is_same_v<T, Content::Loading>)
                return makePlaceholder(QString(), {tr("Loading the conversation…")}, true);
            else if constexpr (std::is_same_v<T, Content::Unreachable>)
                return makePlaceholder(QStringLiteral("wifi.exclamationmark"),
                                       {tr("Couldn’t reach this session to read it.")}, false);
            else
                return makePlaceholder(
                    QStringLiteral("moon.zzz"),
                    {tr("This session has ended."),
                     tr("Its conversation is saved — reconnect the session to pick it back up.")},
                    false);
        },
        content.value);
}

QWidget* ToolReadingOverlay::makeConversation(const ReadingViewContent::Messages& messages) {
    // Decided from more than the message count: typing in progress and queued messages are passed
    // in too, along with whether anything has loaded. This return comes before renderConversation,
    // so an empty session leaves the conversation widget untouched.
    if (shouldShowReadingEmptyState(hasLoadedOnce, messages.messages.size(), showTyping(),
                                    state.queuedMessages.size()))
        return makeEmptyState();
    auto* const page = new QWidget(this);
    page->setObjectName(QStringLiteral("conversationPage"));
    auto* const layout = overlayColumn(page, 8);
    if (messages.truncated)
        layout->addWidget(makeTruncationNotice());
    // The conversation is brought up to date before m_conversation is read and placed, so the page
    // receives the widget that this call leaves there.
    renderConversation(messages);
    QWidget* const conversation = m_conversation;
    // Reparenting hides a widget in Qt, even one that was visible before. The show() below brings
    // it back; without it the page would have a blank area where the conversation belongs.
    conversation->setParent(page);
    conversation->setObjectName(QStringLiteral("conversationSlot"));
    conversation->setProperty("messageCount", qsizetype(messages.messages.size()));
    conversation->show();
    layout->addWidget(conversation, 1);
    return page;
}

QWidget* ToolReadingOverlay::makePlaceholder(const QString& symbolName, const QStringList& texts,
                                             bool spinner) {
    auto* const page = new QWidget(this);
    page->setObjectName(QStringLiteral("placeholderPage"));
    auto* const layout = overlayColumn(page, 10);
    // This stretch and its twin at the end share the spare height equally, which centres the
    // contents vertically.
    layout->addStretch(1);
    if (spinner) {
        auto* const busy = new QProgressBar(page);
        // An empty range makes QProgressBar show a moving busy sign instead of a percentage. With
        // no percentage to read out, the accessible name tells assistive tools what it means.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedWidth(120);
        busy->setAccessibleName(tr("Loading"));
        layout->addWidget(busy, 0, Qt::AlignHCenter);
    }
    if (!symbolName.isEmpty())
        layout->addWidget(
            symbolLabel(symbolName, 28, ReadingColors::secondaryText(isLight()), page), 0,
            Qt::AlignHCenter);
    // The first text is the main line and uses the larger caption size; those after it are
    // explanations at caption2. For the ended session that means 0.85 and then 0.8 of the body
    // size.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QLabel* const label = textLabel(
            texts[i], i == 0 ? readingTextStyle::caption : readingTextStyle::caption2, true, page);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    layout->addStretch(1);
    return page;
}

QWidget* ToolReadingOverlay::makeEmptyState() {
    auto* const page = new QWidget(this);
    page->setObjectName(QStringLiteral("emptyState"));
    auto* const layout = overlayColumn(page, 10, {24, 0, 24, 0});
    layout->addStretch(1);
    QLabel* const ready =
        textLabel(tr("This session is ready"), readingTextStyle::headline, false, page);
    QFont bold = ready->font();
    bold.setWeight(QFont::DemiBold);
    ready->setFont(bold);
    ready->setAlignment(Qt::AlignCenter);
    layout->addWidget(ready);
    QLabel* const hint = textLabel(tr("No messages yet — type below to get started."),
                                   readingTextStyle::caption, true, page);
    hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(hint);
    layout->addStretch(1);
    return page;
}

QWidget* ToolReadingOverlay::makeTruncationNotice() {
    auto* const notice =
        new ReadingStripFrame(ReadingColors::thinMaterial(isLight()), std::nullopt, this);
    notice->setObjectName(QStringLiteral("truncationNotice"));
    auto* const layout = overlayRow(notice, 8, {14, 8, 14, 8});
    layout->addWidget(symbolLabel(QStringLiteral("clock.arrow.circlepath"), 12,
                                  ReadingColors::secondaryText(isLight()), notice));
    layout->addWidget(textLabel(tr("Showing the most recent part of this long session."),
                                readingTextStyle::caption, true, notice),
                      1);
    return notice;
}

// ---- Fallbacks: parse failure, raw text, salvaged records ----

QWidget* ToolReadingOverlay::makeParseFailureBanner() {
    // Read once so that the accent and its opacity belong to the same look: the tint is 0.1 in
    // light mode and 0.16 in dark.
    const bool light = isLight();
    const QColor accent = ReadingColors::parseFailureAccent(light);
    auto* const banner =
        new ReadingStripFrame(ReadingColors::withOpacity(accent, light ? 0.1 : 0.16), accent, this);
    banner->setObjectName(QStringLiteral("parseFailureBanner"));
    auto* const layout = overlayRow(banner, 8, {14, 10, 14, 10});
    layout->addWidget(
        symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 13, accent, banner), 0,
        Qt::AlignTop);
    auto* const texts = new QWidget(banner);
    auto* const lines = overlayColumn(texts, 2);
    QLabel* const heading = textLabel(
        tr("Couldn’t read the structured conversation — showing the raw terminal instead."),
        readingTextStyle::caption, false, texts);
    QFont bold = heading->font();
    bold.setWeight(QFont::DemiBold);
    heading->setFont(bold);
    lines->addWidget(heading);
    lines->addWidget(textLabel(tr("This session’s saved conversation is in a format the reading "
                                  "view doesn’t understand yet. It’s been recorded so we can "
                                  "fix it."),
                               readingTextStyle::caption2, true, texts));
    layout->addWidget(texts, 1);
    return banner;
}

QWidget* ToolReadingOverlay::makeRawTextHeader() {
    auto* const bar = new ReadingStripFrame(ReadingColors::secondaryFill(isLight(), 0.06, 0.12),
                                            std::nullopt, this);
    bar->setObjectName(QStringLiteral("rawTextHeader"));
    auto* const layout = overlayRow(bar, 6, {14, 5, 14, 5});
    layout->addWidget(
        symbolLabel(QStringLiteral("terminal"), 12, ReadingColors::secondaryText(isLight()), bar));
    layout->addWidget(textLabel(tr("No structured conversation found for this session — "
                                   "showing the terminal."),
                                readingTextStyle::caption2, true, bar),
                      1);
    layout->addSpacing(6);
    QWidget* const report = makeReportButton(
        tr("Report this"), tr("If this session SHOULD have a conversation, save what we found "
                              "locally so the gap can be fixed"));
    // Moved from the overlay into the bar, so the button is deleted together with the header on
    // the next content render.
    report->setParent(bar);
    layout->addWidget(report);
    // The divider travels with the bar as one widget, which lets makeContent list the header as a
    // single piece above the transcript.
    return stacked({bar, divider()});
}

QWidget* ToolReadingOverlay::makeSalvagedRecordList(const QList<ReadingSalvagedRecord>& records) {
    auto* const list = new QWidget(this);
    list->setObjectName(QStringLiteral("salvagedRecordList"));
    auto* const layout = overlayColumn(list, 6, {12, 12, 12, 12});
    // The fixed-width font has its own base size, so it is scaled here once and shared by the
    // rows.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(mono.pointSizeF() * readingTextStyle::caption);
    for (const ReadingSalvagedRecord& record : records) {
        auto* const rowFrame = new ReadingStripFrame(
            ReadingColors::secondaryFill(isLight(), 0.08, 0.16), std::nullopt, list, 8);
        rowFrame->setObjectName(QStringLiteral("salvagedRecord"));
        auto* const inner = overlayRow(rowFrame, 0, {10, 6, 10, 6});
        QLabel* const line =
            textLabel(salvagedRecordLine(record), readingTextStyle::caption, true, rowFrame);
        // Replaces the font set by textLabel, already scaled, so the caption factor is not applied
        // twice. An empty record list skips the loop and leaves just the report button.
        line->setFont(mono);
        inner->addWidget(line);
        layout->addWidget(rowFrame);
    }
    auto* const centred = new QWidget(list);
    auto* const buttonRow = overlayRow(centred, 0, {0, 4, 0, 0});
    // Equal stretches on both sides keep the button at its natural width in the middle of the row.
    buttonRow->addStretch(1);
    QWidget* const report = makeReportButton(
        tr("Report"),
        tr("Save this session’s transcript locally so the rendering gap can be fixed"));
    report->setParent(centred);
    buttonRow->addWidget(report);
    buttonRow->addStretch(1);
    layout->addWidget(centred);
    return list;
}

} // namespace pelicarte
