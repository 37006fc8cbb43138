/*
 * Builds the check window in its waiting state and later swaps the busy bar for one result
 * sentence. The constructor sets the waiting text; showOutcome replaces it and hides the bar. That
 * hidden bar is the only record that the check is over, and isChecking reads it back.
 */
#include "PelicarteKit/update/UpdateCheckDialog.h"

#include "PelicarteCore/services/UpdateChecker.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

UpdateCheckDialog::UpdateCheckDialog(QWidget* parent)
    : QDialog(parent), m_text(new QLabel(checkingText(), this)), m_progress(new QProgressBar(this)),
      m_close(new QPushButton(tr("Close"), this)) {
    setWindowTitle(tr("Software Update"));
    setAccessibleName(tr("Software Update"));
    setModal(false);
    // Closing or accepting the dialog deletes it, so it must be created with new, and a pointer
    // kept to it dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    m_text->setWordWrap(true);
    m_text->setMinimumWidth(320);
    // The sentence takes the focus too, so a screen reader reads it and it can be copied.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFocusPolicy(Qt::StrongFocus);
    m_text->setAccessibleName(checkingText());
    // A range of 0 to 0 makes Qt show a busy bar, without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(checkingText());
    m_close->setAccessibleName(tr("Close"));
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    auto* const buttons = new QDialogButtonBox(this);
    buttons->addButton(m_close, QDialogButtonBox::AcceptRole);
    auto* const layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(m_text);
    layout->addWidget(m_progress);
    layout->addWidget(buttons);
}

QString UpdateCheckDialog::checkingText() {
    return tr("Checking for updates\u2026");
}

QString UpdateCheckDialog::resultText(const UpdateCheckOutcome& outcome) {
    switch (outcome.kind) {
    case UpdateCheckOutcome::Kind::upToDate:
        return tr("Pelicarte %1 is the newest version.").arg(outcome.current);
    // The manifest is read without a test, so an outcome of this kind must carry one.
    case UpdateCheckOutcome::Kind::updateAvailable:
        return tr("Pelicarte %1 is available. It downloads now, and a banner offers to relaunch "
                  "once it is ready.")
            .arg(outcome.manifest->version);
    case UpdateCheckOutcome::Kind::failed:
        return outcome.reason;
    }
    return {};
}

void UpdateCheckDialog::showOutcome(const UpdateCheckOutcome& outcome) {
    m_text->setText(resultText(outcome));
    // The constructor gave the label a fixed accessible name, which would otherwise keep reading
    // out the waiting sentence.
    m_text->setAccessibleName(m_text->text());
    m_progress->hide();
    // A longer sentence wraps onto more lines: the window grows to show it whole.
    adjustSize();
}

QString UpdateCheckDialog::text() const {
    return m_text->text();
}

bool UpdateCheckDialog::isChecking() const {
    // isHidden reports an explicit hide, so this is true even before the dialog is shown, when
    // isVisible would be false.
    return !m_progress->isHidden();
}

} // namespace pelicarte
