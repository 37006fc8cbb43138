#include "DictationKit/panel/DictationHUDView.h"

#include "DictationKit/panel/DictationHUDLevelBar.h"
#include "DictationKit/panel/DictationHUDSymbols.h"
#include "DictationKit/panel/MeetingElapsedLabel.h"
#include "DictationKit/panel/RecordingPulseDot.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace dictation {

namespace {

constexpr int panelWidth = 320;
constexpr int padding = 12;
constexpr qreal panelCornerRadius = 10;
const QColor recordingRed(0xff, 0x3b, 0x30);
const QColor finishingOrange(0xff, 0x95, 0x00);

QFont scaledFont(const QFont& base, qreal factor, bool bold = false) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

QColor secondaryColor(const QWidget* widget) {
    return widget->palette().color(QPalette::PlaceholderText);
}

void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// A label that wraps and grows downwards, up to a number of lines.
QLabel* wrappingLabel(const QFont& font, int maxLines, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setMaximumHeight(QFontMetrics(font).lineSpacing() * maxLines);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

} // namespace

DictationHUDView::DictationHUDView(const QString& appName, DictationHUDActions actions,
                                   QWidget* parent)
    : QWidget(parent), appName_(appName), actions_(std::move(actions)) {
    setFixedWidth(panelWidth);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Dictation"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(8);
    stack->setSizeConstraint(QLayout::SetFixedSize);
    stack->addWidget(buildHeaderRow());
    stack->addWidget(buildTopicRow());
    status_ = wrappingLabel(scaledFont(font(), 0.85), 3, this);
    setTextColor(status_, secondaryColor(this));
    stack->addWidget(status_);
    levelBar_ = new DictationHUDLevelBar(this);
    levelBar_->setFixedWidth(panelWidth - 2 * padding);
    stack->addWidget(levelBar_);
    stack->addWidget(buildFooterRow());
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, stopButton_, &QPushButton::click);
    setState(state_);
}

QWidget* DictationHUDView::buildHeaderRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    dot_ = new RecordingPulseDot(row);
    stateSymbol_ = new QLabel(row);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    header_ = new QLabel(row);
    header_->setFont(scaledFont(font(), 1.0, true));
    elapsed_ = new MeetingElapsedLabel(row);
    titles->addWidget(header_);
    titles->addWidget(elapsed_);
    hideButton_ = new QToolButton(row);
    hideButton_->setAutoRaise(true);
    // Tab reaches it where the view has the focus; a click never takes it from the target.
    hideButton_->setFocusPolicy(Qt::TabFocus);
    hideButton_->setIcon(QIcon(DictationHUDSymbols::draw(
        DictationHUDSymbols::Symbol::xmarkCircle, secondaryColor(this), 16, devicePixelRatioF())));
    hideButton_->setIconSize(QSize(16, 16));
    hideButton_->setToolTip(QStringLiteral("Hide this floating panel. Restore it from Settings."));
    hideButton_->setAccessibleName(QStringLiteral("Hide"));
    connect(hideButton_, &QToolButton::clicked, this, [this] {
        if (actions_.dismiss)
            actions_.dismiss();
    });
    layout->addWidget(dot_);
    layout->addWidget(stateSymbol_);
    layout->addLayout(titles);
    layout->addSpacing(8);
    layout->addStretch();
    layout->addWidget(hideButton_);
    return row;
}

QWidget* DictationHUDView::buildTopicRow() {
    topicRow_ = new QWidget(this);
    auto* layout = new QHBoxLayout(topicRow_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    const QFont caption = scaledFont(font(), 0.85);
    auto* symbol = new QLabel(topicRow_);
    symbol->setPixmap(
        DictationHUDSymbols::draw(DictationHUDSymbols::Symbol::textBubble, secondaryColor(this),
                                  QFontMetrics(caption).height() - 2, devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignTop);
    topic_ = wrappingLabel(caption, 2, topicRow_);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    layout->addWidget(topic_, 1);
    return topicRow_;
}

QWidget* DictationHUDView::buildFooterRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    hint_ = new QLabel(row);
    hint_->setFont(scaledFont(font(), 0.78));
    setTextColor(hint_, secondaryColor(this));
    stopButton_ = new QPushButton(row);
    stopButton_->setFocusPolicy(Qt::TabFocus);
    stopButton_->setFont(scaledFont(font(), 0.85));
    connect(stopButton_, &QPushButton::clicked, this, [this] {
        if (actions_.stop)
            actions_.stop();
    });
    layout->addStretch();
    layout->addWidget(hint_);
    layout->addWidget(stopButton_);
    return row;
}

QString DictationHUDView::headerText(const DictationHUDState& state, const QString& appName) {
    if (state.isMeetingRecording)
        return state.isRecording ? QStringLiteral("Recording meeting")
                                 : QStringLiteral("Meeting — finishing up");
    return appName + (state.isRecording ? QStringLiteral(" is listening")
                                        : QStringLiteral(" is finishing up"));
}

QString DictationHUDView::hintText(const DictationHUDState& state) {
    return state.hotkeyHoldMode ? QStringLiteral("Release ") + state.hotkeyDisplayShortcut +
                                      QStringLiteral(" to stop")
                                : QStringLiteral("or press ") + state.hotkeyDisplayShortcut;
}

void DictationHUDView::styleStopButton() {
    const bool meeting = state_.isMeetingRecording;
    stopButton_->setText(meeting ? QStringLiteral("Stop Recording") : QStringLiteral("Stop"));
    stopButton_->setAccessibleName(stopButton_->text());
    // Prominent and red for a meeting, the plain button otherwise.
    stopButton_->setStyleSheet(meeting ? QStringLiteral("QPushButton { background: #ff3b30; "
                                                        "color: white; border-radius: 5px; "
                                                        "padding: 2px 8px; font-weight: bold; }")
                                       : QString());
}

void DictationHUDView::setState(const DictationHUDState& state) {
    state_ = state;
    const bool meeting = state.isMeetingRecording;
    dot_->setVisible(meeting);
    stateSymbol_->setPixmap(DictationHUDSymbols::draw(
        state.isRecording ? DictationHUDSymbols::Symbol::waveformCircle
                          : DictationHUDSymbols::Symbol::hourglassCircle,
        state.isRecording ? recordingRed : finishingOrange, 22, devicePixelRatioF()));
    header_->setText(headerText(state, appName_));
    elapsed_->setVisible(meeting && state.meetingStartedAt.has_value());
    if (state.meetingStartedAt)
        elapsed_->setStartedAt(*state.meetingStartedAt);
    topicRow_->setVisible(meeting);
    topic_->setText(state.meetingTopic.value_or(QStringLiteral("Detecting topic…")));
    setTextColor(topic_,
                 state.meetingTopic ? palette().color(QPalette::WindowText) : secondaryColor(this));
    status_->setText(state.statusMessage);
    levelBar_->setDiagnostic(state.audioDiagnostic);
    hint_->setText(hintText(state));
    styleStopButton();
}

void DictationHUDView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor material = palette().color(QPalette::Window);
    material.setAlphaF(0.94f);
    painter.setPen(QPen(palette().color(QPalette::Mid), 0.5));
    painter.setBrush(material);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), panelCornerRadius,
                            panelCornerRadius);
}

void DictationHUDView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        dragOffset_ = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
    QWidget::mousePressEvent(event);
}

void DictationHUDView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        window()->move(event->globalPosition().toPoint() - dragOffset_);
    QWidget::mouseMoveEvent(event);
}

} // namespace dictation
