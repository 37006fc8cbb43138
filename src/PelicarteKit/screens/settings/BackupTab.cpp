/*
 * Builds the settings page for moving workspaces through an export file and for syncing settings
 * with an account, and turns button presses into calls on the interfaces it was given. The file
 * side runs straight through: a dialog gives a path, the workspace list makes or reads the bundle,
 * and the outcome lands in one status row. The account side is a loop: a button starts a task on
 * the backup service, published values come back into m_cloud, and showCloudState redraws from
 * that copy and the account state. The cards are built before the subscriptions, so a callback
 * finds its widgets in place.
 */
#include "PelicarteKit/screens/settings/BackupTab.h"

#include "PelicarteKit/account/GatewaySessionReading.h"
#include "PelicarteKit/backup/CloudBackupAsking.h"
#include "PelicarteKit/backup/CloudBackupReading.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/settings/AccountStateObserver.h"
#include "PelicarteKit/screens/settings/SettingsCard.h"
#include "PelicarteKit/screens/settings/TabHero.h"
#include "PelicarteKit/ui/SettingsStyle.h"
#include "PelicarteKit/workspacelist/WorkspaceListAsking.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/persistence/AtomicJSONFile.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

using SettingsStyle::TextStyle;

// The prominent button of a card is filled with the accent colour; its text keeps the button
// text colour, which stays readable on the light fill the style draws.
QPushButton* backupButton(const QString& text, const QString& symbol, bool prominent,
                          QWidget* parent) {
    auto* const button = new QPushButton(text, parent);
    if (prominent) {
        // Only the Button role of the copied palette changes, so the other roles keep the values
        // the button already had.
        QPalette colours = button->palette();
        colours.setColor(QPalette::Button, IconCatalogue::accent(parent->palette()));
        button->setPalette(colours);
    }
    button->setIcon(IconCatalogue::icon(symbol, parent->palette().color(QPalette::ButtonText)));
    // In a QDialog, Enter can press an auto-default button, so this keeps Enter in another field
    // from starting an export or a restore.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The objects kept as references, cloudBackupAsking, workspaceList and workspaceListAsking, must
// outlive the tab. A null dialogs pointer is replaced by a plain BackupDialogs, so the press
// handlers use m_dialogs without checking it.
BackupTab::BackupTab(const CloudBackupReading& cloudBackup, CloudBackupAsking& cloudBackupAsking,
                     const GatewaySessionReading& session,
                     const WorkspaceListReading& workspaceList,
                     WorkspaceListAsking& workspaceListAsking,
                     std::shared_ptr<BackupDialogs> dialogs, QWidget* parent)
    : SettingsPage(parent), m_cloudBackup(cloudBackupAsking), m_workspaceList(workspaceList),
      m_workspaceListAsking(workspaceListAsking),
      m_dialogs(dialogs ? std::move(dialogs) : std::make_shared<BackupDialogs>()) {
    setObjectName(QStringLiteral("backupTab"));
    add(new TabHero(tr("Backup & migrate"),
                    tr("Move your workspaces and servers between computers, or take a snapshot "
                       "before a big change."),
                    QStringLiteral("square.and.arrow.up.on.square.fill"), SettingsStyle::orange(),
                    this));
    add(makeIncludedCard());
    add(makeTransferCard());
    add(makeCloudCard());
    // Each callback stores its value before it redraws, because showCloudState reads m_cloud and
    // not the model. Asking the model at this point could draw the previous value.
    cloudBackup.cloudSyncStatus().subscribe(this, [this](const std::optional<QString>& status) {
        m_cloud.status = status;
        showCloudState();
    });
    cloudBackup.cloudSyncInFlight().subscribe(this, [this](bool inFlight) {
        m_cloud.inFlight = inFlight;
        showCloudState();
    });
    cloudBackup.lastCloudSyncAt().subscribe(this, [this](const std::optional<QDateTime>& syncedAt) {
        m_cloud.lastSyncedAt = syncedAt;
        showCloudState();
    });
    // m_accountState starts as signedOut, so a redraw that comes before the first account state
    // shows the sign-in notice and keeps the controls hidden.
    AccountStateObserver::observe(session, this,
                                  [this](AccountDisplayState state) { showAccountState(state); });
}

// Holds fixed text only, so unlike the other two cards it keeps no member pointer for later
// updates.
QWidget* BackupTab::makeIncludedCard() {
    auto* const card = new SettingsCard(this);
    const QColor text = palette().color(QPalette::WindowText);
    card->content().addWidget(SettingsStyle::label(tr("What's included"), TextStyle::callout,
                                                   QFont::DemiBold, text, card));
    card->content().addWidget(SettingsStyle::label(
        tr("Every workspace and server, without passwords or private keys (those don't travel "
           "between computers anyway). Open the file on another device to pick up exactly where "
           "you left off. Pelicarte also keeps a small rolling backup automatically — there's "
           "nothing you need to do for that one."),
        TextStyle::caption, QFont::Normal, SettingsStyle::secondary(palette()), card, true));
    return card;
}

// Puts the two file buttons over a status row. The row and its label are kept in members because
// setImportStatus fills them in later without a null check, so this card has to exist before an
// export or import can report.
QWidget* BackupTab::makeTransferCard() {
    auto* const card = new SettingsCard(this);
    auto* const buttons = new QWidget(card);
    auto* const row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* const exporting =
        backupButton(tr("Export…"), QStringLiteral("square.and.arrow.up"), true, buttons);
    exporting->setObjectName(QStringLiteral("backupExport"));
    connect(exporting, &QPushButton::clicked, this, &BackupTab::exportPressed);
    auto* const importing =
        backupButton(tr("Import…"), QStringLiteral("square.and.arrow.down"), false, buttons);
    importing->setObjectName(QStringLiteral("backupImport"));
    connect(importing, &QPushButton::clicked, this, &BackupTab::importPressed);
    row->addWidget(exporting);
    row->addWidget(importing);
    // The stretch takes the spare width, which keeps both buttons at their natural size at the
    // leading edge.
    row->addStretch(1);
    card->content().addWidget(buttons);

    m_importStatusRow = new QWidget(card);
    auto* const statusRow = new QHBoxLayout(m_importStatusRow);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(6);
    const QColor secondary = SettingsStyle::secondary(palette());
    statusRow->addWidget(SettingsStyle::symbol(QStringLiteral("info.circle.fill"), secondary,
                                               SettingsStyle::pixelSize(TextStyle::caption),
                                               m_importStatusRow),
                         0, Qt::AlignTop);
    m_importStatusText = SettingsStyle::label({}, TextStyle::caption, QFont::Normal, secondary,
                                              m_importStatusRow, true);
    m_importStatusText->setObjectName(QStringLiteral("backupImportStatus"));
    statusRow->addWidget(m_importStatusText, 1);
    // Hidden until there is a message, since the icon would otherwise stand beside an empty label.
    // setImportStatus shows the row, and nothing here hides it again.
    m_importStatusRow->hide();
    card->content().addWidget(m_importStatusRow);
    return card;
}

// The heading and explanation stay visible, while the notice and m_cloudControls below them take
// turns depending on the account state. The changing labels are created empty; showCloudState
// gives them their text and visibility.
QWidget* BackupTab::makeCloudCard() {
    auto* const card = new SettingsCard(this);
    card->setObjectName(QStringLiteral("backupCloudCard"));
    auto* const heading = new QWidget(card);
    auto* const headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(8);
    headingRow->addWidget(
        SettingsStyle::symbol(QStringLiteral("icloud.fill"), SettingsStyle::blue(),
                              SettingsStyle::pixelSize(TextStyle::callout), heading));
    headingRow->addWidget(SettingsStyle::label(tr("Sync settings to your Norvanta account"),
                                               TextStyle::callout, QFont::DemiBold,
                                               palette().color(QPalette::WindowText), heading),
                          1);
    card->content().addWidget(heading);
    card->content().addWidget(SettingsStyle::label(
        tr("Keeps your tags, saved prompts, steering prompts, and preferences the same on every "
           "computer you sign in on. Servers and passwords stay on this device."),
        TextStyle::caption, QFont::Normal, SettingsStyle::secondary(palette()), card, true));

    m_accountNotice = SettingsStyle::label({}, TextStyle::caption, QFont::Normal,
                                           SettingsStyle::orange(), card, true);
    m_accountNotice->setObjectName(QStringLiteral("backupAccountNotice"));
    card->content().addWidget(m_accountNotice);

    // One container holds the signed-in parts, so a single setVisible switches them together. The
    // spinner and labels inside keep their own visibility as well.
    m_cloudControls = new QWidget(card);
    auto* const controls = new QVBoxLayout(m_cloudControls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);
    auto* const buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_backUp = backupButton(tr("Back up now"), QStringLiteral("icloud.and.arrow.up"), true,
                            m_cloudControls);
    m_backUp->setObjectName(QStringLiteral("backupBackUpNow"));
    m_restore = backupButton(tr("Restore"), QStringLiteral("icloud.and.arrow.down"), false,
                             m_cloudControls);
    m_restore->setObjectName(QStringLiteral("backupRestore"));
    // The task starts at once, while the service is known to be there; it goes on by itself.
    const auto run = [this](QCoro::Task<void> (CloudBackupAsking::*operation)()) {
        // The task captures the service's address and the chosen operation, not the tab, so it
        // touches no widget. Progress and results reach the card through the subscriptions made in
        // the constructor.
        TaskHandle::start(
            [backup = &m_cloudBackup, operation](CancellationToken) -> QCoro::Task<void> {
                co_await (backup->*operation)();
            });
    };
    // run is a local, so each handler holds a copy; a reference to it would dangle once this
    // function returns.
    connect(m_backUp, &QPushButton::clicked, this,
            [run] { run(&CloudBackupAsking::backUpSettingsToCloud); });
    connect(m_restore, &QPushButton::clicked, this,
            [run] { run(&CloudBackupAsking::restoreSettingsFromCloud); });
    m_spinner = new QProgressBar(m_cloudControls);
    m_spinner->setObjectName(QStringLiteral("backupSpinner"));
    m_spinner->setAccessibleName(tr("Working"));
    // A range from 0 to 0 puts the bar in its busy mode, which shows movement without a
    // percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(48, 8);
    buttons->addWidget(m_backUp);
    buttons->addWidget(m_restore);
    buttons->addWidget(m_spinner, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    controls->addLayout(buttons);
    const QColor secondary = SettingsStyle::secondary(palette());
    m_lastSynced =
        SettingsStyle::label({}, TextStyle::caption, QFont::Normal,
                             SettingsStyle::secondary(palette(), 0.7), m_cloudControls, true);
    m_lastSynced->setObjectName(QStringLiteral("backupLastSynced"));
    QFont smaller = m_lastSynced->font();
    // One pixel below the caption size, but at least 1, because a font's pixel size must be
    // positive: a caption of 11 gives 10, and a caption of 1 stays 1.
    smaller.setPixelSize(std::max(1, SettingsStyle::pixelSize(TextStyle::caption) - 1));
    m_lastSynced->setFont(smaller);
    controls->addWidget(m_lastSynced);
    m_cloudStatus = SettingsStyle::label({}, TextStyle::caption, QFont::Normal, secondary,
                                         m_cloudControls, true);
    m_cloudStatus->setObjectName(QStringLiteral("backupCloudStatus"));
    controls->addWidget(m_cloudStatus);
    card->content().addWidget(m_cloudControls);
    return card;
}

void BackupTab::showAccountState(AccountDisplayState state) {
    m_accountState = state;
    showCloudState();
}

// Redraws the account card from the stored state alone, so the callbacks may arrive in any order
// and each can simply call it again.
void BackupTab::showCloudState() {
    // Covers a call made before makeCloudCard has created the controls. The caller has already
    // stored its value, so the next redraw picks it up.
    if (!m_cloudControls)
        return;
    const bool signedIn = m_accountState == AccountDisplayState::signedIn;
    m_accountNotice->setVisible(!signedIn);
    // Any state other than sessionExpired gets the sign-in sentence. That includes signedIn, where
    // the label is hidden and the text goes unseen.
    m_accountNotice->setText(
        m_accountState == AccountDisplayState::sessionExpired
            ? tr("Your session expired — sign in again on the Account tab to back up or restore.")
            : tr("Sign in on the Account tab to turn this on."));
    m_cloudControls->setVisible(signedIn);
    // Both buttons are disabled while either operation is in flight, so a restore can't be started
    // from here over a running backup, or the other way round.
    m_backUp->setEnabled(!m_cloud.inFlight);
    m_restore->setEnabled(!m_cloud.inFlight);
    m_spinner->setVisible(m_cloud.inFlight);
    m_lastSynced->setVisible(m_cloud.lastSyncedAt.has_value());
    // Without a sync time the label is hidden and its old text is left alone. The time is
    // converted to the local zone before formatting, so 14:00 UTC reads as 16:00 on a computer at
    // UTC+2.
    if (m_cloud.lastSyncedAt)
        m_lastSynced->setText(
            tr("Last synced ") +
            QLocale().toString(m_cloud.lastSyncedAt->toLocalTime(), QLocale::ShortFormat) +
            QLatin1Char('.'));
    // A missing status both hides the label and empties it, so an earlier message doesn't linger.
    m_cloudStatus->setVisible(m_cloud.status.has_value());
    m_cloudStatus->setText(m_cloud.status.value_or(QString()));
}

// Export and import share this row, and each message replaces the one before. m_importStatus keeps
// the same text for importStatus(), so the two must be set together.
void BackupTab::setImportStatus(const QString& text) {
    m_importStatus = text;
    m_importStatusText->setText(text);
    m_importStatusRow->show();
}

// The exception is caught here because Qt doesn't support letting one escape from a slot.
// writeExportWithSavePanel lets its errors through, so a direct caller has to handle them itself.
void BackupTab::exportPressed() {
    try {
        writeExportWithSavePanel();
    } catch (const std::exception& error) {
        setImportStatus(tr("Export failed: ") + QString::fromUtf8(error.what()));
    }
}

void BackupTab::writeExportWithSavePanel() {
    const std::optional<QString> path = m_dialogs->chooseExportFile(this);
    if (!path)
        return;
    // The bundle is built after the path is chosen, so it holds the list as it stands then. It is
    // also fully encoded before writeBytes is called, so an encoding error leaves the chosen file
    // untouched.
    AtomicJSONFile::writeBytes(WorkspaceBackup::encodeBundle(m_workspaceList.buildExportBundle()),
                               *path);
    // Reached only when the write has not thrown. The message shows the name without its folder:
    // /tmp/work/backup.json becomes backup.json.
    setImportStatus(tr("Exported to ") + QFileInfo(*path).fileName());
}

// The file is asked for first and the mode second. Cancelling either question imports nothing and
// leaves the earlier status message standing.
void BackupTab::importPressed() {
    const std::optional<QString> path = m_dialogs->chooseImportFile(this);
    if (!path)
        return;
    if (const std::optional<WorkspaceImportMode> mode = m_dialogs->askImportMode(this))
        applyImport(*path, *mode);
}

void BackupTab::applyImport(const QString& path, WorkspaceImportMode mode) {
    try {
        setImportStatus(
            WorkspaceImportStatusMessage::imported(m_workspaceListAsking.importBundle(path, mode)));
    } catch (const WorkspaceImportError& error) {
        setImportStatus(sentenceFor(error));
    } catch (const std::exception& error) {
        setImportStatus(tr("Import failed: ") + QString::fromUtf8(error.what()));
    }
}

// Has no default case, so compilers that check enum switches can point out a kind added later;
// until it gets a case, it would receive the final sentence. A too-new file with format version 7
// reads "(format 7)".
QString BackupTab::sentenceFor(const WorkspaceImportError& error) {
    switch (error.kind()) {
    case WorkspaceImportError::Kind::formatVersionTooNew:
        return tr("That export was written by a newer Pelicarte (format %1). Update this build "
                  "to import it.")
            .arg(error.formatVersion());
    case WorkspaceImportError::Kind::fileReadFailed:
        return tr("Couldn't read the file: ") + error.reason();
    case WorkspaceImportError::Kind::notARecognizedExport:
        break;
    }
    return tr("That file doesn't look like an Pelicarte export.");
}

} // namespace pelicarte
