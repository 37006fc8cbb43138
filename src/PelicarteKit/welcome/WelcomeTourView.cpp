/*
 * Builds a fixed-size dialog once and refills it for each step of the tour. Moving goes through
 * setIndex(): it stores the index, showStep() writes the texts, picture and button states,
 * fadeInStep() animates them and startAutoAdvance() schedules the next move. Buttons, keys and the
 * scheduled action end up in advance(), back() or finish(), and finish() alone records the tour as
 * seen. The progress dots read m_index through a reference, so they need only a repaint.
 */
#include "PelicarteKit/welcome/WelcomeTourView.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/preferences/PreferencesAsking.h"
#include "PelicarteKit/preferences/ReduceMotionSetting.h"
#include "PelicarteKit/welcome/WelcomeTourContent.h"
#include "PelicarteKit/welcome/WelcomeTourIllustrationView.h"

#include <QCheckBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

// Reads the palette at each call, so a repaint after a palette change picks up the new accent.
QColor tourAccentAt(const QWidget& widget, qreal opacity) {
    QColor accent = IconCatalogue::accent(widget.palette());
    accent.setAlphaF(float(opacity));
    return accent;
}

// The picture's column, on a faint wash of the accent colour.
class TourIllustrationPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient wash(rect().topLeft(), rect().bottomRight());
        wash.setColorAt(0, tourAccentAt(*this, 0.10));
        wash.setColorAt(1, tourAccentAt(*this, 0.02));
        painter.fillRect(rect(), wash);
    }
};

// One dot per step: the accent colour for the shown one. They only show progress.
class TourProgressDots : public QWidget {
public:
    // Keeps a reference to the caller's index, not a copy, so the index must outlive any painting.
    // Dots and gaps are both 6 wide: twelve steps give 12 * 6 + 11 * 6 = 138.
    TourProgressDots(const int& index, QWidget* parent) : QWidget(parent), m_index(index) {
        setFixedSize(count() * 6 + (count() - 1) * 6, 6);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor others = palette().color(QPalette::Text);
        // The two factors multiply to an alpha of about 0.165.
        others.setAlphaF(0.55f * 0.30f);
        for (int i = 0; i < count(); ++i) {
            painter.setBrush(i == m_index ? tourAccentAt(*this, 1) : others);
            // One dot and one gap make a pitch of 12: the twelfth dot starts at 132 and ends at
            // 138, the full width.
            painter.drawEllipse(QRectF(i * 12, 0, 6, 6));
        }
    }

private:
    static int count() { return int(WelcomeTourContent::steps().size()); }
    const int& m_index;
};

QPushButton* tourButton(const QString& text, QWidget* parent) {
    auto* const button = new QPushButton(text, parent);
    // Return belongs to the prominent button, whichever button has the focus.
    button->setAutoDefault(false);
    return button;
}

int lastStep() {
    return int(WelcomeTourContent::steps().size()) - 1;
}

} // namespace

// Reduce motion is read once, here; turning it on sets the transition to zero, which fadeInStep()
// takes as no fade. A change of the setting while the tour is open has no effect on it.
WelcomeTourView::WelcomeTourView(PreferencesAsking& preferences, QWidget* parent,
                                 DelayedActionScheduling& scheduling,
                                 std::chrono::milliseconds transition)
    : QDialog(parent), m_preferences(preferences), m_scheduling(scheduling),
      m_transition(ReduceMotionSetting::isOn() ? std::chrono::milliseconds(0) : transition) {
    setWindowTitle(tr("Welcome to Pelicarte"));
    setAccessibleName(tr("Welcome tour"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetSize);
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_content = makeContent();
    layout->addWidget(m_content, 1);
    auto* const divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);
    layout->addWidget(makeFooter());
    // Comes after both halves are built, since it writes to their labels, buttons and dots. Called
    // directly and not through setIndex(), so the first step neither fades in nor starts its
    // countdown before the sheet is shown.
    showStep();
}

WelcomeTourView::~WelcomeTourView() {
    // The scheduled action captures this view, so it must not run after the view is gone.
    if (m_autoAdvance)
        m_autoAdvance->cancel();
}

QWidget* WelcomeTourView::makeContent() {
    auto* const content = new QWidget(this);
    auto* const row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* const panel = new TourIllustrationPanel(content);
    panel->setFixedWidth(320);
    m_illustrationSlot = new QVBoxLayout(panel);
    // Holds one picture at a time; showStep() swaps it.
    m_illustrationSlot->setAlignment(Qt::AlignCenter);
    row->addWidget(panel);

    auto* const text = new QWidget(content);
    auto* const column = new QVBoxLayout(text);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(14);
    m_counter = new QLabel(text);
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    caption.setWeight(QFont::Medium);
    m_counter->setFont(caption);
    m_counter->setForegroundRole(QPalette::PlaceholderText);
    m_title = new QLabel(text);
    QFont title = font();
    title.setPixelSize(26);
    title.setWeight(QFont::Bold);
    m_title->setFont(title);
    m_title->setWordWrap(true);
    m_body = new QLabel(text);
    m_body->setWordWrap(true);
    // Rich text is needed for the line height that showStep() sets, and is why it escapes the
    // body.
    m_body->setTextFormat(Qt::RichText);
    column->addWidget(m_counter);
    column->addWidget(m_title);
    column->addWidget(m_body);
    column->addStretch(1);
    row->addWidget(text, 1);
    return content;
}

QWidget* WelcomeTourView::makeFooter() {
    auto* const footer = new QWidget(this);
    auto* const row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(12);
    // Gets the member itself, so later steps reach the dots without a setter.
    m_dots = new TourProgressDots(m_index, footer);
    row->addWidget(m_dots);
    row->addStretch(1);

    m_autoplay = new QCheckBox(tr("Auto-advance"), footer);
    m_autoplay->setChecked(true);
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_autoplay->setFont(caption);
    const auto showSymbol = [this](bool on) {
        m_autoplay->setIcon(IconCatalogue::icon(on ? QStringLiteral("play.circle.fill")
                                                   : QStringLiteral("play.circle"),
                                                palette().color(QPalette::Text), 14));
    };
    // Called by hand because the box was checked before the signal was connected.
    showSymbol(true);
    connect(m_autoplay, &QCheckBox::toggled, this, showSymbol);
    row->addWidget(m_autoplay);

    m_skip = tourButton(tr("Skip"), footer);
    m_previous = tourButton(tr("Previous"), footer);
    // Left steps back at once, while Previous is enabled.
    connect(new QShortcut(Qt::Key_Left, this), &QShortcut::activated, this, [this] {
        if (m_previous->isEnabled())
            m_previous->click();
    });
    m_primary = tourButton(tr("Next"), footer);
    m_primary->setDefault(true);
    row->addWidget(m_skip);
    row->addWidget(m_previous);
    row->addWidget(m_primary);
    connect(m_skip, &QPushButton::clicked, this, &WelcomeTourView::finish);
    connect(m_previous, &QPushButton::clicked, this, &WelcomeTourView::back);
    connect(m_primary, &QPushButton::clicked, this, &WelcomeTourView::advance);
    return footer;
}

bool WelcomeTourView::autoplay() const {
    return m_autoplay->isChecked();
}

QString WelcomeTourView::counterText() const {
    return m_counter->text();
}

QString WelcomeTourView::titleText() const {
    return m_title->text();
}

// Shared by the primary button and the countdown. The countdown is never started on the last step,
// so only the user can finish the tour.
void WelcomeTourView::advance() {
    if (m_index == lastStep())
        finish();
    else
        setIndex(m_index + 1);
}

void WelcomeTourView::back() {
    // Returns before touching the switch, so a step back from the first step leaves auto-advance
    // on.
    if (m_index == 0)
        return;
    // Must come before setIndex(), which reads the switch to decide whether the new step gets a
    // countdown.
    m_autoplay->setChecked(false);
    setIndex(m_index - 1);
}

void WelcomeTourView::finish() {
    // Recorded before the dialog closes, so whatever reacts to accepted() runs after the mark was
    // asked for.
    m_preferences.markWelcomeTourSeen();
    accept();
}

void WelcomeTourView::setIndex(int index) {
    // Stored first: the three calls below all work for the step that m_index names, directly or
    // through what they show.
    m_index = index;
    showStep();
    fadeInStep();
    startAutoAdvance();
}

void WelcomeTourView::fadeInStep() {
    if (m_transition.count() == 0)
        return;
    // Starts at zero opacity so the new step does not flash fully drawn before the animation's
    // first tick.
    auto* const opacity = new QGraphicsOpacityEffect(m_content);
    opacity->setOpacity(0);
    // Replaces the effect of a fade still running, which then stops.
    m_content->setGraphicsEffect(opacity);
    auto* const fade = new QPropertyAnimation(opacity, "opacity", m_content);
    fade->setDuration(int(m_transition.count()));
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Drawn without an effect once it is fully shown.
    connect(fade, &QPropertyAnimation::finished, m_content,
            [content = m_content] { content->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Fills the widgets from m_index alone and changes neither the index nor the countdown.
void WelcomeTourView::showStep() {
    const WelcomeTourStep& step = WelcomeTourContent::steps().at(m_index);
    const bool last = m_index == lastStep();
    // The index counts from 0 and the label from 1: index 0 of twelve steps reads "1 of 12".
    m_counter->setText(tr("%1 of %2").arg(m_index + 1).arg(lastStep() + 1));
    m_title->setText(step.title);
    // Escaping keeps characters such as < in the body visible as text, where rich text would read
    // them as a tag.
    m_body->setText(QStringLiteral("<div style=\"line-height: 125%;\">%1</div>")
                        .arg(step.body.toHtmlEscaped()));
    // Starts from the dialog's own palette each time, and the alpha is set, not multiplied, so the
    // body does not grow fainter from step to step.
    QPalette bodyPalette = palette();
    QColor bodyText = bodyPalette.color(QPalette::WindowText);
    bodyText.setAlphaF(0.85f);
    bodyPalette.setColor(QPalette::WindowText, bodyText);
    m_body->setPalette(bodyPalette);
    // Null on the first call, which delete accepts. Deleting the old picture also takes it out of
    // the layout, so the slot never holds two.
    delete m_illustration;
    m_illustration = new WelcomeTourIllustrationView(step.illustration);
    // The layout gives the parentless picture its parent, and with it an owner.
    m_illustrationSlot->addWidget(m_illustration, 0, Qt::AlignCenter);
    // With Skip off on the last step, Escape does nothing there and Done is the way to finish.
    m_skip->setEnabled(!last);
    m_previous->setEnabled(m_index > 0);
    m_primary->setText(last ? tr("Done") : tr("Next"));
    m_dots->update();
}

// One run per step: it reads the switch once, when the step comes.
void WelcomeTourView::startAutoAdvance() {
    // Dropping the old countdown gives each step its full time: pressing Next 5 seconds into a
    // step still leaves the following one 8 seconds.
    if (m_autoAdvance)
        m_autoAdvance->cancel();
    m_autoAdvance.reset();
    if (!autoplay() || m_index == lastStep())
        return;
    m_autoAdvance = m_scheduling.schedule(autoplayInterval, this, [this] { advance(); });
}

void WelcomeTourView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog hidden and shown again gets another show event; the flag keeps that from restarting
    // the countdown or taking the focus back to the primary button.
    if (m_started)
        return;
    m_started = true;
    startAutoAdvance();
    m_primary->setFocus(Qt::OtherFocusReason);
}

// Handles Escape and Return before QDialog can: its own Escape would reject the dialog without
// recording the tour as seen.
void WelcomeTourView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        // Skip's shortcut: nothing while Skip is disabled, never a plain close.
        if (m_skip->isEnabled())
            m_skip->click();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on the keypad carries KeypadModifier, so it counts as plain. Return with Shift or
        // Ctrl falls through to QDialog.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            m_primary->click();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

void WelcomeTourView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient wash(rect().topLeft(), rect().bottomLeft());
    wash.setColorAt(0, palette().color(QPalette::Window));
    wash.setColorAt(1, palette().color(QPalette::Base));
    painter.fillRect(rect(), wash);
}

} // namespace pelicarte
