/*
 * Builds the dialog that shows a proposed change and carries the user's answer to the support
 * object. Declining calls it directly, while approving disables both buttons and waits in a
 * coroutine. Neither answer closes the sheet by itself: reject() and closeEvent() refuse until
 * dismiss() sets m_dismissing, so the owner of the sheet must call dismiss() once the change is
 * settled.
 */
#include "PelicarteKit/livedebug/views/LiveDebugMutationApprovalSheet.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/livedebug/LiveDebugSupportAsking.h"
#include "PelicarteKit/livedebug/views/LiveDebugTexts.h"

#include "PelicarteCore/concurrency/TaskHandle.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

const QColor approvalSheetOrange(255, 149, 0);

// Plain text matters here because the description comes from support: markup in it is shown as
// typed, not rendered. The scale multiplies the label's own font size, so 1.25 turns 10 pt into
// 12.5 pt.
QLabel* approvalSheetText(const QString& text, qreal scale, QFont::Weight weight, QWidget* parent) {
    auto* const label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

// Follows the palette, so it suits light and dark themes. The colour may be translucent, which is
// why callers write it with HexArgb; the plain name() would drop the alpha.
QColor approvalSheetSecondary(const QWidget& widget) {
    return widget.palette().color(QPalette::PlaceholderText);
}

} // namespace

// Keeps its own copy of the proposal, so the texts stay those the user first saw even when the
// published value changes. support is held by reference and must outlive the sheet.
LiveDebugMutationApprovalSheet::LiveDebugMutationApprovalSheet(LiveDebugSupportAsking& support,
                                                               PendingLiveDebugMutation pending,
                                                               QWidget* parent)
    : QDialog(parent), m_support(support), m_pending(std::move(pending)) {
    setObjectName(QStringLiteral("approvalSheet"));
    setWindowTitle(tr("Norvanta support wants to change a setting"));
    // Blocks the parent window only; other top-level windows stay usable.
    setWindowModality(Qt::WindowModal);
    setMaximumWidth(maximumWidth);
    // Removes the button only. Other ways to close the window still arrive at closeEvent(), which
    // refuses them.
    setWindowFlag(Qt::WindowCloseButtonHint, false);

    auto* const column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(18);

    // Made without a parent; addWidget() below gives it to the sheet, whose layout column already
    // is.
    auto* const symbol = new QLabel(IconCatalogue::glyph(QStringLiteral("slider.horizontal.3")));
    symbol->setFont(IconCatalogue::font(40));
    symbol->setStyleSheet(QStringLiteral("color: %1;").arg(approvalSheetOrange.name()));
    symbol->setAlignment(Qt::AlignHCenter);
    symbol->setContentsMargins(0, 4, 0, 0);
    symbol->setAccessibleName(tr("Proposed change"));
    column->addWidget(symbol);

    auto* const title =
        approvalSheetText(tr("Norvanta support wants to change a setting"), 1.1, QFont::Bold, this);
    title->setAccessibleName(title->text());
    column->addWidget(title);
    // Control characters are made visible before the text is shown, so they cannot hide or
    // rearrange part of it. The accessible name is read back from the label, so a screen reader
    // gets the same text.
    auto* const description =
        approvalSheetText(LiveDebugTexts::visibleControlCharacters(m_pending.plan.description),
                          1.25, QFont::Normal, this);
    description->setObjectName(QStringLiteral("approvalDescription"));
    description->setAccessibleName(description->text());
    column->addWidget(description);

    auto* const values = new QHBoxLayout;
    values->setSpacing(10);
    values->setContentsMargins(0, 2, 0, 2);
    values->addStretch(1);
    // The chips read from the current value to the proposed one; the last argument picks the
    // highlighted look for the new value.
    values->addWidget(valueChip(m_pending.plan.before, tr("Now"), false));
    auto* const arrow = new QLabel(IconCatalogue::glyph(QStringLiteral("arrow.right")), this);
    arrow->setFont(IconCatalogue::font(16));
    arrow->setStyleSheet(
        QStringLiteral("color: %1;").arg(approvalSheetSecondary(*this).name(QColor::HexArgb)));
    arrow->setAccessibleName(tr("changes to"));
    values->addWidget(arrow);
    values->addWidget(valueChip(m_pending.plan.after, tr("New"), true));
    values->addStretch(1);
    column->addLayout(values);

    auto* const note = approvalSheetText(
        tr("Support can't change anything on your device without your OK. Approving asks for "
           "your password first, and you can undo it any time by editing the server yourself."),
        0.9, QFont::Normal, this);
    note->setStyleSheet(
        QStringLiteral("color: %1;").arg(approvalSheetSecondary(*this).name(QColor::HexArgb)));
    note->setAccessibleName(note->text());
    column->addWidget(note);

    m_decline = new QPushButton(tr("Don't change it"), this);
    m_decline->setObjectName(QStringLiteral("declineButton"));
    m_approve = new QPushButton(tr("Approve"), this);
    m_approve->setObjectName(QStringLiteral("approveButton"));
    // Enter presses Approve unless another button has the focus.
    m_approve->setDefault(true);
    for (QPushButton* button : {m_decline, m_approve})
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Declining needs no confirmation, so it has no working state; the sheet stays open until
    // dismiss() is called.
    connect(m_decline, &QPushButton::clicked, this,
            [this] { m_support.denyPendingLiveDebugMutation(); });
    connect(m_approve, &QPushButton::clicked, this, &LiveDebugMutationApprovalSheet::approve);
    auto* const buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->addWidget(m_decline);
    buttons->addWidget(m_approve);
    column->addLayout(buttons);
    // The layout sets the dialog's size limits from its contents, so the window cannot be made
    // smaller than they need.
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);
}

// Stacks a small caption over the value and returns the pair as one widget, owned by the sheet.
// The value gets the same control character treatment as the description.
QWidget* LiveDebugMutationApprovalSheet::valueChip(const QString& value, const QString& label,
                                                   bool highlighted) {
    auto* const chip = new QWidget(this);
    auto* const lines = new QVBoxLayout(chip);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    auto* const caption = approvalSheetText(label, 0.8, QFont::Normal, chip);
    caption->setStyleSheet(
        QStringLiteral("color: %1;").arg(approvalSheetSecondary(*this).name(QColor::HexArgb)));
    lines->addWidget(caption);
    auto* const text = new QLabel(LiveDebugTexts::visibleControlCharacters(value), chip);
    text->setObjectName(highlighted ? QStringLiteral("newValue") : QStringLiteral("currentValue"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QColor fill = highlighted ? approvalSheetOrange : QColor(142, 142, 147);
    // Each arg() fills the lowest place left, so the order is red, green, blue, alpha: the new
    // value gets rgba(255, 149, 0, 0.15), the current one rgba(142, 142, 147, 0.12).
    text->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, %4); border-radius: 8px; "
                                       "padding: 5px 10px;")
                            .arg(fill.red())
                            .arg(fill.green())
                            .arg(fill.blue())
                            .arg(highlighted ? 0.15 : 0.12));
    // Joins caption and value, as in "Now: 22", so the value makes sense when read aloud alone.
    text->setAccessibleName(label + QStringLiteral(": ") + text->text());
    lines->addWidget(text, 0, Qt::AlignHCenter);
    return chip;
}

// Disables the buttons before the task starts, so a second click cannot begin another approval or
// decline during the confirmation.
void LiveDebugMutationApprovalSheet::approve() {
    setWorking(true);
    // The task starts at once, while the service is known to be there.
    TaskHandle::start([sheet = QPointer<LiveDebugMutationApprovalSheet>(this),
                       support = &m_support](CancellationToken) -> QCoro::Task<void> {
        // The sheet can be deleted while this waits. The service is therefore reached through its
        // own pointer, and the sheet only through the guarded one tested afterwards.
        co_await support->approvePendingLiveDebugMutation();
        // Runs whatever the owner answered: if the change still waits, the buttons come back and
        // the user can try again.
        if (sheet)
            sheet->setWorking(false);
    });
}

// Keeps the flag, both buttons and the caption in step; change them here only, or isWorking() may
// disagree with what is shown.
void LiveDebugMutationApprovalSheet::setWorking(bool working) {
    m_working = working;
    m_decline->setEnabled(!working);
    m_approve->setEnabled(!working);
    m_approve->setText(working ? tr("Confirming…") : tr("Approve"));
}

void LiveDebugMutationApprovalSheet::dismiss() {
    // Set first, so a reject or close event from here on passes both guards.
    m_dismissing = true;
    // The result is Accepted for an approved, declined or dropped change alike, so it says nothing
    // about the user's answer.
    done(QDialog::Accepted);
}

// Escape: the sheet stays until the change is settled.
void LiveDebugMutationApprovalSheet::reject() {
    if (m_dismissing)
        QDialog::reject();
}

void LiveDebugMutationApprovalSheet::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open; accepting it would hide a change that still waits
    // for an answer.
    if (m_dismissing)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

} // namespace pelicarte
