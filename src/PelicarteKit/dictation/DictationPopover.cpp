/*
 * Builds one page for each layout of the popover and keeps them in step with the dictation model.
 * Changes of the model are gathered into one queued refresh(), which rewrites the texts, picks the
 * page through layout() and resizes the popover; the microphone level alone goes straight to the
 * meter. The accessors and the key handling ask layout() again at each call, so they follow the
 * model's present state, which may be a turn ahead of the page on screen.
 */
#include "PelicarteKit/dictation/DictationPopover.h"

#include "PelicarteKit/dictation/DictationSessionModel.h"
#include "PelicarteKit/dictation/MicLevelMeter.h"
#include "PelicarteKit/icons/IconCatalogue.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <utility>

namespace pelicarte {

namespace {

const QColor orange(0xFF, 0x95, 0x00);
const QColor red(0xFF, 0x3B, 0x30);
const QColor blue(0x0A, 0x84, 0xFF);
const QColor green(0x34, 0xC7, 0x59);

QLabel* symbol(const QString& name, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(IconCatalogue::icon(name, color, 18).pixmap(18, 18));
    // A pixmap has no text for a screen reader, so the symbol's name stands in for it.
    label->setAccessibleName(name);
    return label;
}

QLabel* headline(QWidget* parent) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* secondaryText(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setTextInteractionFlags(Qt::TextSelectableByKeyboard);
    return label;
}

QPushButton* button(const QString& text, const QString& symbolName, QWidget* parent) {
    auto* b = new QPushButton(
        IconCatalogue::icon(symbolName, parent->palette().color(QPalette::ButtonText)), text,
        parent);
    // Without auto-default a focused button does not take Return itself; the key reaches
    // keyPressEvent(), which picks the button by layout.
    b->setAutoDefault(false);
    return b;
}

QVBoxLayout* column(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    // The popover's outer layout already sets the margin around the pages.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    return layout;
}

} // namespace

// onStop must hold a callable, as the Stop buttons call it without a test. The popup window type
// makes the popover close on a click outside it.
DictationPopover::DictationPopover(DictationSessionModel& model, std::function<void()> onStop,
                                   QWidget* parent)
    : QFrame(parent, Qt::Popup), m_model(model), m_onStop(std::move(onStop)) {
    setFrameShape(QFrame::StyledPanel);
    setAccessibleName(tr("Dictation"));
    setMinimumWidth(240);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 14, 14, 14);
    m_stack = new QStackedLayout;
    outer->addLayout(m_stack);
    // The pages must be added in the order of the Layout enum, because refresh() uses the enum's
    // value as the page index: paused is 0, warning 1 and listening 2.
    m_stack->addWidget(buildPaused());
    m_stack->addWidget(buildWarning());
    m_stack->addWidget(buildListening());
    // A published value notifies before it stores: the popover reads the model a turn later.
    const auto refreshOnChange = [this](const auto&) {
        // Changes that arrive before the queued call has run share it: a pause that changes four
        // values causes one refresh.
        if (std::exchange(m_refreshPending, true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the refresh, so that a change made during it queues another one.
                m_refreshPending = false;
                refresh();
            },
            Qt::QueuedConnection);
    };
    m_model.isPaused().subscribe(this, refreshOnChange);
    m_model.isRecording().subscribe(this, refreshOnChange);
    m_model.usingCloud().subscribe(this, refreshOnChange);
    m_model.statusMessage().subscribe(this, refreshOnChange);
    m_model.partialText().subscribe(this, refreshOnChange);
    // The level is passed along with the notification, so the meter need not wait for the model to
    // store it.
    m_model.audioLevel().subscribe(this, [this](double level) { m_meter->setLevel(level); });
    // Fills the pages from the model's present values, since the subscriptions above report later
    // changes.
    refresh();
}

QWidget* DictationPopover::buildPaused() {
    auto* page = new QWidget(this);
    QVBoxLayout* layout = column(page);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(symbol(QStringLiteral("pause.circle.fill"), orange, page));
    QLabel* title = headline(page);
    title->setText(tr("Paused"));
    header->addWidget(title);
    header->addStretch();
    layout->addLayout(header);
    m_pausedHint = secondaryText(page);
    layout->addWidget(m_pausedHint);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_resume = button(tr("Resume"), QStringLiteral("mic.fill"), page);
    m_pausedStop = button(tr("Stop"), QStringLiteral("stop.circle"), page);
    // Resuming needs no new sink, so the model is called directly, while stopping is left to
    // whoever opened the popover.
    connect(m_resume, &QPushButton::clicked, this, [this] { m_model.resume(); });
    connect(m_pausedStop, &QPushButton::clicked, this, [this] { m_onStop(); });
    buttons->addWidget(m_resume);
    buttons->addWidget(m_pausedStop);
    buttons->addStretch();
    layout->addLayout(buttons);
    return page;
}

QWidget* DictationPopover::buildWarning() {
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_warningIcon = symbol(QStringLiteral("exclamationmark.triangle"),
                           palette().color(QPalette::PlaceholderText), page);
    layout->addWidget(m_warningIcon, 0, Qt::AlignTop);
    m_warningText = secondaryText(page);
    layout->addWidget(m_warningText, 1, Qt::AlignTop);
    return page;
}

QWidget* DictationPopover::buildListening() {
    auto* page = new QWidget(this);
    QVBoxLayout* layout = column(page);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(symbol(QStringLiteral("mic.fill"), red, page));
    m_title = headline(page);
    header->addWidget(m_title);
    header->addStretch();
    m_badge = new QLabel(page);
    QFont small = m_badge->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    small.setWeight(QFont::DemiBold);
    m_badge->setFont(small);
    header->addWidget(m_badge);
    layout->addLayout(header);
    m_meter = new MicLevelMeter(page);
    layout->addWidget(m_meter);
    m_liveText = secondaryText(page);
    m_liveText->setMaximumWidth(listeningTextWidth);
    // Room for two lines: with a line spacing of 17 pixels the text gets at most 34, and longer
    // live text is clipped rather than growing the popover.
    m_liveText->setMaximumHeight(m_liveText->fontMetrics().lineSpacing() * 2);
    layout->addWidget(m_liveText);
    m_listeningStop = button(tr("Stop"), QStringLiteral("stop.circle"), page);
    connect(m_listeningStop, &QPushButton::clicked, this, [this] { m_onStop(); });
    layout->addWidget(m_listeningStop, 0, Qt::AlignLeft);
    return page;
}

// The order of the tests decides. A paused model usually has a status message as well, so the
// pause comes first. A message shown while recording leaves the listening page in place; one shown
// without recording, such as the model's "Finishing…", turns it into a warning.
DictationPopover::Layout DictationPopover::layout() const {
    if (m_model.isPaused().get())
        return Layout::paused;
    if (m_model.statusMessage().get() && !m_model.isRecording().get())
        return Layout::warning;
    return Layout::listening;
}

void DictationPopover::refresh() {
    const std::optional<QString>& status = m_model.statusMessage().get();
    m_pausedHint->setText(status.value_or(QString()));
    // A hidden label takes no room, so a pause without a hint closes the gap above the buttons.
    m_pausedHint->setVisible(status.has_value());
    m_warningText->setText(status.value_or(QString()));
    // Not recording on this page means that the start has not completed.
    m_title->setText(m_model.isRecording().get() ? tr("Listening\u2026") : tr("Starting\u2026"));
    const bool cloud = m_model.usingCloud().get();
    const QColor tint = cloud ? blue : green;
    m_badge->setText(cloud ? tr("Cloud") : tr("On-device"));
    // The background is the text's own colour at an alpha of 38 out of 255, about 15 percent. For
    // the on-device green this gives rgba(52, 199, 89, 38).
    m_badge->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: rgba(%2, %3, %4, 38); border-radius: 8px;"
                       " padding: 2px 6px; }")
            .arg(tint.name())
            .arg(tint.red())
            .arg(tint.green())
            .arg(tint.blue()));
    const QString partial = m_model.partialText().get();
    m_liveText->setText(partial.isEmpty()
                            ? tr("Speak \u2014 your words type into the terminal as you go.")
                            : partial);
    // The popover takes the size of the layout it shows, not of the largest.
    for (int page = 0; page < m_stack->count(); ++page)
        m_stack->widget(page)->setSizePolicy(
            page == int(layout()) ? QSizePolicy::Preferred : QSizePolicy::Ignored,
            page == int(layout()) ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    m_stack->setCurrentIndex(int(layout()));
    // Has to follow the size policies: the ignored pages no longer count towards the stack's size,
    // so the popover can also shrink.
    adjustSize();
}

// In the warning layout this is the title of the hidden listening page, as the warning has none of
// its own.
QString DictationPopover::title() const {
    return layout() == Layout::paused ? tr("Paused") : m_title->text();
}

QString DictationPopover::badge() const {
    return m_badge->text();
}

QString DictationPopover::text() const {
    switch (layout()) {
    case Layout::paused:
        return m_pausedHint->text();
    case Layout::warning:
        return m_warningText->text();
    case Layout::listening:
        return m_liveText->text();
    }
    return {};
}

// In the warning layout, which has no Stop, this returns the listening page's button although it
// is not on screen.
QPushButton& DictationPopover::stopButton() const {
    return layout() == Layout::paused ? *m_pausedStop : *m_listeningStop;
}

// The size is settled before the popover is placed. An anchor 24 pixels high puts the popover's
// top left corner at the anchor's point (0, 24), just below its lower edge.
void DictationPopover::showUnder(QWidget& anchor) {
    adjustSize();
    move(anchor.mapToGlobal(QPoint(0, anchor.height())));
    show();
    // The warning page has no button to focus.
    if (QWidget* first = layout() == Layout::paused ? m_resume : m_listeningStop;
        layout() != Layout::warning)
        first->setFocus();
}

// Return is consumed in each layout, also in the warning, where it does nothing. Other keys go to
// the base class, which closes a popup on Escape.
void DictationPopover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (layout() == Layout::paused)
            m_resume->click();
        else if (layout() == Layout::listening)
            m_listeningStop->click();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace pelicarte
