/*
 * Builds the diagnostics page as a column of cards and keeps them in step with two pieces of
 * state: m_entries, a snapshot of the log, and m_sendState, the progress of a report. Neither is
 * bound to its widgets: code that changes one calls showEntries() or showSendState() afterwards,
 * and these redraw from the state. reload() takes the snapshot when the tab is shown and when
 * Refresh or Clear is pressed. send() runs as a coroutine, so the tab may be destroyed while it
 * waits, and it checks for that before it touches the tab again.
 */
#include "PelicarteKit/screens/settings/DiagnosticsTab.h"

#include "PelicarteKit/account/CredentialGateAsking.h"
#include "PelicarteKit/account/CredentialGateReading.h"
#include "PelicarteKit/diagnostics/DiagnosticsAsking.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/livedebug/LiveDebugSupportAsking.h"
#include "PelicarteKit/livedebug/views/DiagnosticsUploadError.h"
#include "PelicarteKit/livedebug/views/LiveDebugSettingsSection.h"
#include "PelicarteKit/screens/settings/DiagnosticEntries.h"
#include "PelicarteKit/screens/settings/DiagnosticLogView.h"
#include "PelicarteKit/screens/settings/SettingsCard.h"
#include "PelicarteKit/screens/settings/TabHero.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/telemetry/TelemetryReporter.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

using SettingsStyle::TextStyle;

// One accent for the page's hero and the error-report switch, so the two stay alike if it changes.
const QColor diagnosticsTeal(48, 176, 199);

QIcon diagnosticsIcon(const char* symbol, const QColor& colour) {
    return IconCatalogue::icon(QLatin1String(symbol), colour);
}

} // namespace

// A null log or telemetry pointer in the environment falls back to the shared instance. Both are
// held as references, so an injected log or reporter has to outlive the tab. The entries are not
// read here: m_entries stays empty until the tab is first shown.
DiagnosticsTab::DiagnosticsTab(DiagnosticsAsking& diagnostics,
                               const CredentialGateReading& credentialGate,
                               CredentialGateAsking& credentialGateAsking,
                               LiveDebugSupportAsking& liveDebugSupport, Environment environment,
                               QWidget* parent)
    : SettingsPage(parent), m_diagnostics(diagnostics), m_credentialGate(credentialGate),
      m_credentialGateAsking(credentialGateAsking),
      m_log(environment.log ? *environment.log : DiagnosticLog::shared()),
      m_telemetry(environment.telemetry ? *environment.telemetry : TelemetryReporter::shared()),
      m_copiedFor(environment.copiedFor) {
    setObjectName(QStringLiteral("diagnosticsTab"));
    add(new TabHero(tr("Diagnostics"),
                    tr("A running log of connection attempts and errors. Open this when "
                       "something won't connect, then copy it to share the exact reason."),
                    QStringLiteral("stethoscope"), diagnosticsTeal, this));
    add(new LiveDebugSettingsSection(liveDebugSupport, credentialGate, this));
    add(makeActionsCard());
    add(makeReportCard());
    add(makeTelemetryCard());
    add(makeLogCard());
    // These calls come after the cards because they dereference widgets that the make functions
    // create. With m_entries empty and the state at Idle, the tab starts with the empty-log text,
    // Copy and Clear disabled, and no report status.
    showEntries();
    showSendState();
}

// Copy and Clear are kept as members because showEntries() disables them for an empty log. Refresh
// stays usable, since entries may have been logged after the last snapshot.
SettingsCard* DiagnosticsTab::makeActionsCard() {
    auto* const card = new SettingsCard(this);
    auto* const row = new QHBoxLayout;
    row->setSpacing(10);
    m_copy = new QPushButton(this);
    m_copy->setObjectName(QStringLiteral("copyAllButton"));
    m_copy->setDefault(true);
    connect(m_copy, &QPushButton::clicked, this, &DiagnosticsTab::copyAll);
    auto* const refresh =
        new QPushButton(diagnosticsIcon("arrow.clockwise", palette().color(QPalette::ButtonText)),
                        tr("Refresh"), this);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    connect(refresh, &QPushButton::clicked, this, &DiagnosticsTab::reload);
    m_clear = new QPushButton(diagnosticsIcon("trash", SettingsStyle::red()), tr("Clear"), this);
    m_clear->setObjectName(QStringLiteral("clearButton"));
    // Clearing acts on the log, not on the snapshot, so reload() has to follow; without it the
    // cleared entries would stay on screen.
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_log.clear();
        reload();
    });
    row->addWidget(m_copy);
    row->addWidget(refresh);
    row->addStretch(1);
    row->addWidget(m_clear);
    card->content().addLayout(row);
    // Gives the copy button its first icon and text, which were left out when it was made.
    markCopied(false);
    return card;
}

// The send button's text, the busy bar's visibility and the status line are left open here;
// showSendState() fills them in, so it has to run once the card exists.
SettingsCard* DiagnosticsTab::makeReportCard() {
    auto* const card = new SettingsCard(this);
    QVBoxLayout& column = card->content();
    column.setSpacing(10);
    column.addWidget(SettingsStyle::label(tr("Send this to Norvanta"), TextStyle::callout,
                                          QFont::Bold, palette().color(QPalette::WindowText),
                                          card));
    // Asked once, while the card is built, and used for the wording alone: send() goes through the
    // gate whatever the answer was. The sentence begins with a space because it is joined straight
    // to the full stop of the text below.
    const QString confirmation =
        m_credentialGate.asksOwner() ? tr(" You'll confirm with your password first.") : QString();
    column.addWidget(SettingsStyle::label(
        tr("Stuck connecting? Send this log and your server list to Norvanta so someone can help. "
           "It includes each server's address and which kind of login it uses — never your "
           "passwords or keys.") +
            confirmation,
        TextStyle::caption, QFont::Normal, SettingsStyle::secondary(palette()), card, true));
    m_note = new QLineEdit(card);
    m_note->setObjectName(QStringLiteral("reportNote"));
    m_note->setPlaceholderText(tr("Optional note (e.g. “Can’t connect to home server”)"));
    m_note->setAccessibleName(tr("Optional note"));
    column.addWidget(m_note);

    auto* const row = new QHBoxLayout;
    row->setSpacing(10);
    m_send = new QPushButton(
        diagnosticsIcon("paperplane.fill", palette().color(QPalette::ButtonText)), QString(), card);
    m_send->setObjectName(QStringLiteral("sendReportButton"));
    connect(m_send, &QPushButton::clicked, this, &DiagnosticsTab::send);
    row->addWidget(m_send);
    m_sending = new QProgressBar(card);
    // A minimum and maximum of 0 put the bar in Qt's busy mode, which shows activity without a
    // percentage; send() learns nothing about how far the upload has come.
    m_sending->setRange(0, 0);
    m_sending->setTextVisible(false);
    m_sending->setFixedSize(48, 8);
    m_sending->setObjectName(QStringLiteral("reportSpinner"));
    m_sending->setAccessibleName(tr("Sending"));
    row->addWidget(m_sending);
    row->addStretch(1);
    column.addLayout(row);

    auto* const status = new QHBoxLayout;
    status->setSpacing(6);
    m_statusSymbol = new QLabel(card);
    // This label is set in the icon font, so its text has to be a glyph from IconCatalogue and not
    // a symbol's name.
    m_statusSymbol->setFont(IconCatalogue::font(SettingsStyle::pixelSize(TextStyle::caption)));
    status->addWidget(m_statusSymbol, 0, Qt::AlignTop);
    m_status = SettingsStyle::label(QString(), TextStyle::caption, QFont::Normal,
                                    SettingsStyle::green(), card, true);
    m_status->setObjectName(QStringLiteral("reportStatus"));
    // The status can carry a message taken from an upload error. Plain text keeps Qt from reading
    // markup in it, and the selection flags let the user copy the reference.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    status->addWidget(m_status, 1);
    column.addLayout(status);
    return card;
}

SettingsCard* DiagnosticsTab::makeTelemetryCard() {
    auto* const card = new SettingsCard(this);
    QVBoxLayout& column = card->content();
    column.setSpacing(10);
    auto* const row = new QHBoxLayout;
    row->setSpacing(8);
    m_telemetrySwitch = new QCheckBox(tr("Share error reports with the developers"), card);
    m_telemetrySwitch->setObjectName(QStringLiteral("telemetrySwitch"));
    m_telemetrySwitch->setIcon(
        diagnosticsIcon("antenna.radiowaves.left.and.right", diagnosticsTeal));
    // Set before the connection below, so this starting value is not passed to the reporter.
    // showEvent() replaces it with the reporter's own setting.
    m_telemetrySwitch->setChecked(true);
    connect(m_telemetrySwitch, &QCheckBox::toggled, this,
            [this](bool on) { m_telemetry.setEnabled(on); });
    row->addWidget(m_telemetrySwitch);
    row->addStretch(1);
    column.addLayout(row);
    column.addWidget(SettingsStyle::label(
        tr("When something fails, Pelicarte sends a technical description of the failure (never "
           "your keys, prompts, or session content) so problems can be found and fixed. Server "
           "names are replaced with placeholders before sending. On by default during early "
           "access."),
        TextStyle::caption, QFont::Normal, SettingsStyle::secondary(palette()), card, true));
    return card;
}

// Holds both faces of the log, the empty-log text and the list; showEntries() shows one and hides
// the other.
SettingsCard* DiagnosticsTab::makeLogCard() {
    auto* const card = new SettingsCard(this);
    card->setObjectName(QStringLiteral("diagnosticsLogCard"));
    m_empty = SettingsStyle::label(
        tr("No diagnostics yet. Try connecting to a server — anything that happens, success or "
           "failure, shows up here."),
        TextStyle::caption, QFont::Normal, SettingsStyle::secondary(palette()), card, true);
    m_empty->setObjectName(QStringLiteral("emptyLog"));
    card->content().addWidget(m_empty);
    m_rows = new DiagnosticEntries(this);
    m_list = new DiagnosticLogView(*m_rows, card);
    // The page scrolls, not the list: the row the keys move to comes into the page's sight.
    connect(m_list, &DiagnosticLogView::currentRowMoved, this, [this](const QRect& row) {
        // The row arrives in the list's coordinates, while ensureVisible() works in those of the
        // page's content, so widget() has to be an ancestor of the list. The vertical margin is
        // half the row plus 16: a row 40 pixels high asks for 36 pixels on either side of its
        // centre, which brings in the whole row with a little space around it.
        const QPoint centre = m_list->mapTo(widget(), row.center());
        ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + 16);
    });
    card->content().addWidget(m_list);
    return card;
}

void DiagnosticsTab::showEvent(QShowEvent* event) {
    SettingsPage::showEvent(event);
    reload();
    // The reporter's own value: shown, not written back.
    const QSignalBlocker quiet(m_telemetrySwitch);
    m_telemetrySwitch->setChecked(m_telemetry.isEnabled());
}

// Replaces the whole snapshot rather than adding to it, so entries that have left the log leave
// the list too.
void DiagnosticsTab::reload() {
    m_entries = m_log.snapshot();
    showEntries();
}

// One entry is enough to enable both buttons and swap the empty-log text for the list. The rows
// are set for an empty snapshot as well, so the hidden list keeps no old entries.
void DiagnosticsTab::showEntries() {
    m_copy->setEnabled(!m_entries.isEmpty());
    m_clear->setEnabled(!m_entries.isEmpty());
    m_empty->setVisible(m_entries.isEmpty());
    m_list->setVisible(!m_entries.isEmpty());
    m_rows->setEntries(m_entries);
}

// Copies from the log itself rather than from m_entries, so the text can hold entries logged after
// the list was last read.
void DiagnosticsTab::copyAll() {
    QApplication::clipboard()->setText(m_log.formattedText());
    markCopied(true);
    // Passing the tab as context ties the timer to it: if the tab is destroyed first, the callback
    // does not run. With the default copiedFor of 1500 ms the label goes back after a second and a
    // half.
    QTimer::singleShot(m_copiedFor, this, [this] { markCopied(false); });
}

void DiagnosticsTab::markCopied(bool copied) {
    const QColor text = palette().color(QPalette::ButtonText);
    m_copy->setIcon(copied ? diagnosticsIcon("checkmark.circle.fill", text)
                           : diagnosticsIcon("doc.on.doc", text));
    m_copy->setText(copied ? tr("Copied!") : tr("Copy all"));
}

// Confirms the owner, uploads, then shows the outcome. Sending is set first because it disables
// the button, so a second click cannot start another report while this one is under way.
void DiagnosticsTab::send() {
    m_sendState = Sending{};
    showSendState();
    // The QPointer turns null when the tab is destroyed, which a captured this would not. The
    // services are captured as pointers of their own, so reaching them does not go through the
    // tab. The note is copied at the click: edits made during the confirmation do not change what
    // is sent.
    TaskHandle::start([tab = QPointer<DiagnosticsTab>(this), gate = &m_credentialGateAsking,
                       diagnostics = &m_diagnostics,
                       note = m_note->text()](CancellationToken) -> QCoro::Task<void> {
        const bool confirmed = co_await gate->confirmOwner(
            QStringLiteral("Authorize sending your Pelicarte diagnostics to Norvanta."),
            QStringLiteral("Sending the diagnostics report"));
        // The services outlive every tab: while the tab stands, they do.
        if (!tab)
            co_return;
        // The result is gathered in a local because the tab may vanish during the upload. A
        // refused confirmation counts as Failed and skips the upload altogether.
        SendState outcome;
        if (!confirmed) {
            outcome = Failed{tr("That wasn’t confirmed, so nothing was sent.")};
        } else {
            try {
                const QString reference = co_await diagnostics->sendDiagnosticsBundle(note);
                outcome = Sent{reference};
            } catch (const DiagnosticsUploadError& error) {
                // An upload error brings its own description for the user; other standard
                // exceptions get the general text below, and their details are not shown.
                outcome = Failed{error.errorDescription()};
            } catch (const std::exception&) {
                outcome = Failed{tr("Couldn’t send the report. Check your connection and try "
                                    "again.")};
            }
        }
        // The upload was another wait, so the earlier check no longer holds. If the tab is gone,
        // the outcome is dropped, as there is nowhere to show it.
        if (!tab)
            co_return;
        tab->m_sendState = std::move(outcome);
        tab->showSendState();
    });
}

// Idle and Sending leave the text empty, which hides the symbol and the status, so an earlier
// result disappears when a new report starts. Sent shows its reference in green and Failed its
// message in red; a reference of A1 reads "Sent. Reference: A1" and then the advice.
void DiagnosticsTab::showSendState() {
    const bool sending = std::holds_alternative<Sending>(m_sendState);
    m_send->setText(sending ? tr("Sending…") : tr("Send to Norvanta"));
    m_send->setEnabled(!sending);
    m_sending->setVisible(sending);
    QString text;
    QString symbol;
    QColor colour = SettingsStyle::green();
    if (const auto* sent = std::get_if<Sent>(&m_sendState)) {
        text = tr("Sent. Reference: %1 — give this to whoever’s helping you.").arg(sent->reference);
        symbol = QStringLiteral("checkmark.circle.fill");
    } else if (const auto* failed = std::get_if<Failed>(&m_sendState)) {
        text = failed->message;
        symbol = QStringLiteral("exclamationmark.triangle.fill");
        colour = SettingsStyle::red();
    }
    m_status->setText(text);
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    m_status->setAccessibleName(text);
    m_statusSymbol->setText(symbol.isEmpty() ? QString() : IconCatalogue::glyph(symbol));
    m_statusSymbol->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    m_status->setVisible(!text.isEmpty());
    m_statusSymbol->setVisible(!text.isEmpty());
}

} // namespace pelicarte
