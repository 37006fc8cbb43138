/*
 * Builds the About panel from a column of centred, selectable labels above a Close button, and
 * opens it for the running build. The notice about updates is created hidden and appears when it
 * is given a text. After the panel is shown, a short timer raises the application's visible
 * dialogs. The panel deletes itself when closed.
 */
#include "PelicarteApp/AboutPanel.h"

#include "PelicarteKit/update/SelfUpdater.h"
#include "PelicarteKit/update/UpdateSignature.h"

#include "PelicarteCore/model/BuildInfo.h"
#include "PelicarteCore/model/BundleInfo.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

// Empty text leaves the label out of the focus order and without an accessible name. The notice
// label starts that way and becomes reachable when showUpdatesNotice() passes it a real text.
void setSelectableText(QLabel& label, const QString& text) {
    label.setText(text);
    // Selectable by keyboard too, so the lines can be copied without a mouse.
    if (!text.isEmpty()) {
        label.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label.setFocusPolicy(Qt::StrongFocus);
        label.setAccessibleName(text);
    }
}

QLabel* aboutLabel(const QString& text, QWidget* parent) {
    auto* const label = new QLabel(parent);
    label->setAlignment(Qt::AlignHCenter);
    setSelectableText(*label, text);
    return label;
}

// Scales the label's current font, so it should run once per label: a second call would shrink
// 0.85 to about 0.72. The grey is the palette's placeholder colour, which suits light and dark
// themes alike.
void makeSmallAndGrey(QLabel& label) {
    QFont small = label.font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    label.setFont(small);
    QPalette grey = label.palette();
    grey.setColor(QPalette::WindowText, grey.color(QPalette::PlaceholderText));
    label.setPalette(grey);
}

} // namespace

AboutPanel::AboutPanel(const QString& shortVersion, const QString& buildLine, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    // Closing destroys the panel, so it must live on the heap, and a pointer to it must not be
    // used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("About Pelicarte"));
    setAccessibleName(tr("About Pelicarte"));
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 16);

    QLabel* const name = aboutLabel(QStringLiteral("Pelicarte"), this);
    QFont nameFont = name->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.4);
    name->setFont(nameFont);
    name->setObjectName(QStringLiteral("aboutName"));
    layout->addWidget(name);

    QLabel* const version = aboutLabel(shortVersion, this);
    version->setObjectName(QStringLiteral("aboutVersion"));
    layout->addWidget(version);

    QLabel* const credits = aboutLabel(buildLine, this);
    credits->setObjectName(QStringLiteral("aboutCredits"));
    makeSmallAndGrey(*credits);
    layout->addWidget(credits);

    m_updatesNotice = aboutLabel(QString(), this);
    m_updatesNotice->setObjectName(QStringLiteral("aboutUpdates"));
    m_updatesNotice->setWordWrap(true);
    makeSmallAndGrey(*m_updatesNotice);
    m_updatesNotice->hide();
    layout->addWidget(m_updatesNotice);

    auto* const buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* const close = buttons->button(QDialogButtonBox::Close);
    close->setAccessibleName(tr("Close"));
    close->setDefault(true);
    // The Close button has the reject role, so a click arrives as rejected rather than accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void AboutPanel::showUpdatesNotice(const QString& text) {
    setSelectableText(*m_updatesNotice, text);
    m_updatesNotice->show();
}

AboutPanel* AboutPanel::showStandard() {
    auto* const panel = new AboutPanel(BundleInfo::shortVersion(), BuildInfo::displayLine());
    // A built-in key of any other length than publicKeyBytes, an empty one included, makes the
    // panel tell why updates are off.
    if (UpdateSignature::builtInPublicKey().size() != UpdateSignature::publicKeyBytes)
        panel->showUpdatesNotice(SelfUpdater::updatesOffReason());
    panel->show();
    panel->activateWindow();
    // Brings the panel above the window that was in front when it opened; any other dialog of
    // the application is raised the same way.
    QTimer::singleShot(raiseDelayMs, qApp, [] {
        // The windows are looked up when the timer fires and no panel pointer is captured, so
        // closing the panel within the delay does no harm.
        for (QWidget* const window : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(window) && window->isVisible()) {
                window->raise();
                window->activateWindow();
            }
    });
    return panel;
}

} // namespace pelicarte
