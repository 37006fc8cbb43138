/*
 * Shows the sheet that adds or edits a saved server and proves that its sign-in works. Typing,
 * quick-start rows and method choices change the members, and refresh() then derives what is
 * visible and enabled from them. Installing a key or testing a connection runs in a background
 * task on a copy of the details; its result counts only while the fields still match that copy. A
 * new server can be saved once the proof for its method holds, an edited one as soon as its fields
 * are valid. Closing deletes the sheet, so tasks reach it through a QPointer.
 */
#include "PelicarteKit/servers/views/AddServerView.h"

#include "PelicarteCore/concurrency/BlockingCall.h"
#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/concurrency/UtilityPool.h"
#include "PelicarteCore/diagnostics/ConnectionDiagnostic.h"
#include "PelicarteCore/diagnostics/ConnectionDiagnostics.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/persistence/KnownHostsStoring.h"
#include "PelicarteCore/services/SSHConfigBookmarkStore.h"
#include "PelicarteCore/services/SSHConfigMatch.h"
#include "PelicarteCore/services/SSHConfigReader.h"
#include "PelicarteCore/ssh/DeviceKey.h"
#include "PelicarteCore/ssh/KeyInstaller.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/ssh/SSHConnectionFactory.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteKit/account/DeviceKeyService.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/preferences/DefaultsStoreAsking.h"
#include "PelicarteKit/servers/ConnectionErrors.h"
#include "PelicarteKit/servers/SavedServersAsking.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/servers/ServerConnectionsAsking.h"
#include "PelicarteKit/servers/views/FailureBlock.h"
#include "PelicarteKit/servers/views/GuideLinkButton.h"
#include "PelicarteKit/servers/views/QuickStartRowButton.h"
#include "PelicarteKit/servers/views/SymbolLabel.h"
#include "PelicarteKit/storage/StorageNoticesReading.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

#include <pwd.h>
#include <unistd.h>

namespace pelicarte {

namespace {

// The hosts of the file, or none when it cannot be read.
QList<SSHConfigHost> readSSHConfigQuietly(const QString& path) {
    try {
        return SSHConfigReader::read(path);
    } catch (...) {
        return {};
    }
}

// The path is taken by value: a coroutine keeps its parameters in its frame, while a reference
// could outlast the caller's string during the wait.
QCoro::Task<QList<SSHConfigHost>> readSSHConfigOnWorker(QString path) {
    co_return co_await QtConcurrent::run(&utilityPool(), &readSSHConfigQuietly, path);
}

const QColor addServerGreen(0x24, 0x8a, 0x3d);
const QColor addServerOrange(0xc9, 0x34, 0x00);

// The account database comes first and the USER variable is the fallback when it has no entry for
// this user id. The result may still be empty.
QString addServerLoginName() {
    const passwd* const entry = getpwuid(getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name).trimmed()
                 : qEnvironmentVariable("USER").trimmed();
}

QLabel* addServerCaption(const QString& text, QWidget* parent) {
    auto* const label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont caption = label->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.9);
    label->setFont(caption);
    return label;
}

// A line that comes and goes as the user types keeps its room while hidden, so nothing below it
// moves from under the pointer.
void reserveSpace(QWidget* line, bool reserved = true) {
    QSizePolicy policy = line->sizePolicy();
    policy.setRetainSizeWhenHidden(reserved);
    line->setSizePolicy(policy);
}

QGroupBox* addServerSection(const QString& title, QVBoxLayout* form) {
    auto* const box = new QGroupBox(title);
    form->addWidget(box);
    return box;
}

// A test or an installation that outlives the transport's bounds ends as a time-out.
struct AddServerTimeBound {
    CancellationToken token;
    // Tells a time-out from a cancellation that came from elsewhere, since both reach the waiting
    // code as a CancellationError. It is shared with the timer's callback, which therefore needs
    // no pointer to this object.
    std::shared_ptr<bool> expired = std::make_shared<bool>(false);
    QTimer* timer = nullptr;

    explicit AddServerTimeBound(std::chrono::milliseconds limit) : timer(new QTimer) {
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, [cancel = token, flag = expired] {
            *flag = true;
            // The flag is set before this call, so code woken by the cancellation already finds
            // the bound expired.
            cancel.cancel();
        });
        timer->start(limit);
    }
    // Deleting the timer stops it, so work that ended in time isn't cancelled afterwards.
    ~AddServerTimeBound() { delete timer; }
    // The object owns its timer through a plain pointer; a copy would delete it a second time.
    AddServerTimeBound(const AddServerTimeBound&) = delete;
    AddServerTimeBound& operator=(const AddServerTimeBound&) = delete;
};

// The bounds as plain values, copied out of the environment so that a running task doesn't need
// the sheet for them.
struct AddServerProofLimits {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds command;
};

AddServerProofLimits addServerLimitsOf(const AddServerEnvironment& environment) {
    return {environment.sshConfigConnectLimit, environment.sshConfigCommandLimit};
}

// Whole seconds print without decimals: 10000 ms gives "10", 1500 ms gives "1.5".
QString addServerSecondsText(std::chrono::milliseconds limit) {
    return QString::number(static_cast<double>(limit.count()) / 1000.0);
}

// Opens a connection through the system ssh within the limit. The open itself cannot be
// cancelled: a late one is closed when it arrives, and the attempt is reported as a time-out.
QCoro::Task<std::shared_ptr<SSHConnection>>
addServerOpenWithin(std::shared_ptr<SSHConnectionFactory> factory, Server server,
                    std::chrono::milliseconds limit) {
    // These three live on the heap because the opening task may outlast this coroutine, which
    // gives up at the limit. The outer optional says whether an open has succeeded, and the
    // pointer inside is the connection.
    auto opened = std::make_shared<std::optional<std::shared_ptr<SSHConnection>>>();
    auto failure = std::make_shared<std::exception_ptr>();
    auto done = std::make_shared<bool>(false);
    // The open runs as a task of its own, so the wait below can end while the open goes on. Its
    // exception is stored, as nobody awaits the task.
    TaskHandle::start(
        [factory, server, opened, failure, done](CancellationToken) -> QCoro::Task<void> {
            try {
                *opened = co_await factory->connect(server, std::nullopt);
            } catch (...) {
                *failure = std::current_exception();
            }
            *done = true;
        });
    // The steady clock keeps the limit right when the system time is changed during the wait. The
    // flag is looked at every 20 ms, so a finished open is noticed with about that much delay.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!*done && std::chrono::steady_clock::now() < deadline)
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    if (!*done) {
        // A second task stays behind for the late connection and looks five times a second. If the
        // open fails in the end, the optional is still empty and there is nothing to close.
        // Without this step a late connection would stay open unused.
        TaskHandle::start([opened, done](CancellationToken) -> QCoro::Task<void> {
            while (!*done)
                co_await QCoro::sleepFor(std::chrono::milliseconds(200));
            if (*opened && **opened)
                co_await (**opened)->close();
        });
        // The words "timed out" matter: AddServerRules looks for them when it picks a headline.
        throw SSHError::other(QStringLiteral("Connection timed out after ") +
                              addServerSecondsText(limit) + QStringLiteral(" seconds"));
    }
    // Reached only with done set, so exactly one of failure and opened has been filled.
    if (*failure)
        std::rethrow_exception(*failure);
    co_return **opened;
}

// Runs the command under a time bound. A CancellationError becomes a time-out error only if the
// timer caused it; one from elsewhere passes through unchanged, so callers can still recognize it
// as a cancellation.
QCoro::Task<void> addServerRunTrueWithin(std::shared_ptr<SSHConnection> connection,
                                         std::chrono::milliseconds limit) {
    AddServerTimeBound bound(limit);
    try {
        co_await connection->runCommand(QStringLiteral("true"), bound.token);
    } catch (const CancellationError&) {
        if (!*bound.expired)
            throw;
        throw SSHError::other(QStringLiteral("Command timed out after ") +
                              addServerSecondsText(limit) + QStringLiteral(" seconds"));
    }
}

// Connects, runs "true" and closes. The system-ssh connection has no bounds of its own, so the
// key path's are applied here.
QCoro::Task<void> addServerProve(std::shared_ptr<SSHConnectionFactory> factory, Server server,
                                 AddServerProofLimits limits) {
    // Only the system ssh path gets the limits from here; the other path relies on the bounds of
    // its own connection.
    const bool throughSystemSSH = server.authMethod.kind == ServerAuthMethod::Kind::systemSSHConfig;
    std::shared_ptr<SSHConnection> connection;
    if (throughSystemSSH)
        connection = co_await addServerOpenWithin(factory, server, limits.connect);
    else
        connection = co_await factory->connect(server, std::nullopt);
    // C++ doesn't allow co_await inside a catch block, so the failure is kept, the connection is
    // closed after the block, and the failure is thrown again at the end.
    std::exception_ptr commandFailure;
    try {
        if (throughSystemSSH)
            co_await addServerRunTrueWithin(connection, limits.command);
        else
            co_await connection->runCommand(QStringLiteral("true"));
    } catch (...) {
        commandFailure = std::current_exception();
    }
    co_await connection->close();
    if (commandFailure)
        std::rethrow_exception(commandFailure);
}

// Gives the fingerprint only for a host key mismatch that carries one. With nothing returned, the
// sheet can still offer to forget the old identity, but has no key to pin in its place.
std::optional<QString> addServerPresentedFingerprint(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SSHError& sshError) {
        if (sshError.kind() == SSHError::Kind::hostKeyMismatch &&
            !sshError.actualFingerprint().isEmpty())
            return sshError.actualFingerprint();
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

// Builds the whole form first and fills it afterwards, because refresh() touches widgets from all
// the sections.
AddServerView::AddServerView(Services services, std::optional<Server> editing, OnAdded onAdded,
                             QWidget* parent, Environment environment)
    : QDialog(parent), m_services(std::move(services)), m_editing(std::move(editing)),
      m_onAdded(std::move(onAdded)), m_environment(std::move(environment)) {
    setObjectName(QStringLiteral("addServerSheet"));
    setWindowTitle(isEditing() ? tr("Edit server") : tr("Add server"));
    setWindowModality(Qt::WindowModal);
    // The sheet destroys itself when it closes. Background tasks must therefore check their
    // QPointer after each wait before they use it.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(540, 520);
    resize(600, 720);

    auto* const outer = new QVBoxLayout(this);
    auto* const scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A scroll bar that came and went with the form's height would rewrap the captions above the
    // fields and move them.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setAccessibleName(isEditing() ? tr("Edit server") : tr("Add server"));
    auto* const content = new QWidget(scroll);
    auto* const form = new QVBoxLayout(content);
    buildQuickStart(form);
    buildSSHConfigSection(form);
    buildConnectionSection(form);
    buildSignInSection(form);
    form->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto* const buttons = new QDialogButtonBox(this);
    QPushButton* const cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setText(tr("Cancel"));
    cancel->setAccessibleName(tr("Cancel"));
    // An auto-default button becomes the dialog's default when it gets the focus. Turning that off
    // here and on the other push buttons keeps Save as the default.
    cancel->setAutoDefault(false);
    m_save = buttons->addButton(tr("Save"), QDialogButtonBox::AcceptRole);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setAccessibleName(tr("Save"));
    m_save->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &AddServerView::saveAfterMaybeInstalling);
    outer->addWidget(buttons);

    // The refresh is put off to the next turn of the event loop, so it doesn't run inside the
    // notification. Both the subscription and the timer are given the sheet as context.
    m_services.deviceKey.publicKeyOpenSSH().subscribe(
        this, [this](const QString&) { QTimer::singleShot(0, this, [this] { refresh(); }); });
    m_services.storageNotices.secretStorePersistenceWarning().subscribe(
        this, [this](const std::optional<QString>&) {
            QTimer::singleShot(0, this, [this] { refresh(); });
        });

    // The appearance work: the configuration first, then the edited server's fields.
    loadSSHConfig();
    // The fields are filled without signals, so none of their handlers run, and the refresh that
    // follows brings the display up to date.
    prefillFromEditedServer();
    refresh();
}

// ---- Sections ----

void AddServerView::buildQuickStart(QVBoxLayout* form) {
    QGroupBox* const box = addServerSection(tr("Quick start"), form);
    auto* const layout = new QVBoxLayout(box);
    m_thisComputer = new QuickStartRowButton(QStringLiteral("thisComputerButton"), box);
    m_thisComputer->setTitle(tr("This computer"));
    connect(m_thisComputer, &QAbstractButton::clicked, this, &AddServerView::applyThisComputer);
    m_thisComputerHint = addServerCaption(
        tr("Requires the SSH server (sshd) running on this computer. If you haven't turned that "
           "on, the connection will fail and we'll surface the error."),
        box);
    m_thisComputerHint->setObjectName(QStringLiteral("thisComputerHint"));
    reserveSpace(m_thisComputerHint);
    layout->addWidget(m_thisComputer);
    layout->addWidget(m_thisComputerHint);
}

void AddServerView::buildSSHConfigSection(QVBoxLayout* form) {
    QGroupBox* const box = addServerSection(tr("From your SSH config"), form);
    box->setObjectName(QStringLiteral("sshConfigSection"));
    m_sshConfigSection = box;
    auto* const layout = new QVBoxLayout(box);
    m_sshConfigCaption = addServerCaption(
        m_environment.appStoreBuild
            ? tr("Pick a host you already use over SSH. We'll fill in the connection details; "
                 "because this App Store build is sandboxed, you'll still install this device's "
                 "key or paste it manually before saving.")
            : tr("Pick a host you already use over SSH. We'll fill in the connection details and "
                 "use the same SSH config you do — no key install, no password."),
        box);
    layout->addWidget(m_sshConfigCaption);
    m_sshConfigRows = new QVBoxLayout();
    m_sshConfigRows->setSpacing(2);
    layout->addLayout(m_sshConfigRows);
    // The controls below exist only in App Store builds. refreshSSHConfigSection stops at the same
    // condition before it touches them, so the two checks belong together.
    if (!m_environment.appStoreBuild)
        return;
    m_chooseOtherSSHConfig = new QPushButton(tr("Choose a different SSH config file…"), box);
    m_chooseOtherSSHConfig->setObjectName(QStringLiteral("chooseOtherSSHConfigButton"));
    m_chooseOtherSSHConfig->setAutoDefault(false);
    QFont footnote = m_chooseOtherSSHConfig->font();
    footnote.setPointSizeF(footnote.pointSizeF() * 0.9);
    m_chooseOtherSSHConfig->setFont(footnote);
    connect(m_chooseOtherSSHConfig, &QPushButton::clicked, this,
            &AddServerView::importSSHConfigViaPanel);
    layout->addWidget(m_chooseOtherSSHConfig, 0, Qt::AlignLeft);
    m_importPrompt = addServerCaption(
        tr("On the App Store version, Pelicarte can't read your ~/.ssh/config on its own. Choose "
           "it once and we'll fill in the servers you already use — and remember it for next "
           "time."),
        box);
    m_importPrompt->setObjectName(QStringLiteral("importSSHConfigPrompt"));
    layout->addWidget(m_importPrompt);
    m_importSSHConfig = new QuickStartRowButton(QStringLiteral("importSSHConfigButton"), box);
    m_importSSHConfig->setTitle(tr("Import from ~/.ssh/config…"));
    connect(m_importSSHConfig, &QAbstractButton::clicked, this,
            &AddServerView::importSSHConfigViaPanel);
    layout->addWidget(m_importSSHConfig);
}

void AddServerView::buildConnectionSection(QVBoxLayout* form) {
    QGroupBox* const box = addServerSection(tr("Connection"), form);
    auto* const layout = new QVBoxLayout(box);
    auto* const fieldsLayout = new QFormLayout();
    // The member is passed as a reference to the pointer, so the helper can create the widget and
    // store it in the sheet in one step.
    auto field = [&](QLineEdit*& member, const QString& name, const QString& label) {
        member = new QLineEdit(box);
        member->setObjectName(name);
        member->setAccessibleName(label);
        fieldsLayout->addRow(label, member);
    };
    field(m_displayName, QStringLiteral("displayNameField"), tr("Display name"));
    field(m_hostname, QStringLiteral("hostnameField"), tr("Hostname"));
    field(m_port, QStringLiteral("portField"), tr("Port"));
    field(m_username, QStringLiteral("usernameField"), tr("Username"));
    m_hostname->setPlaceholderText(tr("server.example.com or 100.x.y.z"));
    m_port->setText(QStringLiteral("22"));
    layout->addLayout(fieldsLayout);

    m_duplicateHint = new SymbolLabel(QStringLiteral("duplicateHostHint"), box);
    m_duplicateHint->set(QStringLiteral("info.circle"),
                         tr("You already have a server at this address."),
                         palette().color(QPalette::PlaceholderText));
    reserveSpace(m_duplicateHint);
    layout->addWidget(m_duplicateHint);
    // The suggestion offers an entry that fits the typed host but isn't the chosen one.
    // refreshConnection decides when it appears and names the entry in its title.
    m_suggestion = new QuickStartRowButton(QStringLiteral("sshConfigSuggestion"), box);
    m_suggestion->setSymbol(QStringLiteral("lightbulb"), QColor(0xd4, 0xa0, 0));
    m_suggestion->setCaption(m_environment.appStoreBuild
                                 ? tr("Click to fill these details, then install this device's "
                                      "key or paste it manually.")
                                 : tr("Click to use it — no key install needed."));
    connect(m_suggestion, &QAbstractButton::clicked, this, [this] {
        if (m_detectedMatch)
            applySSHConfigEntry(*m_detectedMatch);
    });
    layout->addWidget(m_suggestion);
    layout->addWidget(addServerCaption(
        tr("Use the same address you'd use over SSH. If your server is on Tailscale or a VPN, "
           "enter its private address; the device's existing network handles the routing."),
        box));

    // Connected after the port got its "22": had the handlers been in place, that setText would
    // have run refresh() before buildSignInSection created the widgets it needs.
    connect(m_hostname, &QLineEdit::textChanged, this, &AddServerView::onHostChanged);
    connect(m_port, &QLineEdit::textChanged, this, &AddServerView::onPortChanged);
    connect(m_username, &QLineEdit::textChanged, this, &AddServerView::onUsernameChanged);
    connect(m_displayName, &QLineEdit::textChanged, this, [this] { refresh(); });
}

// Builds a radio button with an explanation below it. Both start without a parent and get one from
// the layout, so the layout must already belong to a widget.
QRadioButton* AddServerView::methodRow(QVBoxLayout* layout, const QString& title,
                                       const QString& subtitle) {
    auto* const row = new QRadioButton(title);
    // The rows don't exclude each other by themselves, since the SSH config row sits in a widget
    // of its own, outside the others' group. refreshSignIn ticks the right one from
    // m_signInMethod, which also restores the tick when the user clicks the chosen row again.
    row->setAutoExclusive(false);
    row->setAccessibleName(title);
    row->setAccessibleDescription(subtitle);
    QLabel* const caption = addServerCaption(subtitle, nullptr);
    caption->setContentsMargins(24, 0, 0, 0);
    layout->addWidget(row);
    layout->addWidget(caption);
    return row;
}

void AddServerView::buildSignInSection(QVBoxLayout* form) {
    QGroupBox* const box = addServerSection(tr("Sign in"), form);
    auto* const layout = new QVBoxLayout(box);
    // The SSH config row gets its own container, so refreshSignIn can hide button and caption
    // together through parentWidget() and find the caption as the only label in it.
    auto* const sshRow = new QWidget(box);
    auto* const sshLayout = new QVBoxLayout(sshRow);
    sshLayout->setContentsMargins(0, 0, 0, 0);
    m_sshConfigMethod = methodRow(sshLayout, QString(), QString());
    m_sshConfigMethod->setObjectName(QStringLiteral("sshConfigMethod"));
    layout->addWidget(sshRow);
    m_installMethod =
        methodRow(layout, tr("Install this device's key on the server"),
                  tr("We log in once with your server password and add this device's key to "
                     "authorized_keys. Password is used once and not stored."));
    m_installMethod->setObjectName(QStringLiteral("installKeyMethod"));
    m_manualMethod = methodRow(
        layout, tr("I'll paste the key on the server myself"),
        tr("Show the public key so you can paste it into ~/.ssh/authorized_keys yourself."));
    m_manualMethod->setObjectName(QStringLiteral("pasteKeyMethod"));
    // clicked comes from the user alone, whereas toggled would also fire for the setChecked calls
    // in refreshSignIn and record a method that nobody picked.
    connect(m_sshConfigMethod, &QRadioButton::clicked, this, [this] {
        if (m_selectedAlias)
            selectMethod(SignInMethod::useSSHConfig(*m_selectedAlias));
    });
    connect(m_installMethod, &QRadioButton::clicked, this,
            [this] { selectMethod(SignInMethod::installKeyAutomatically()); });
    connect(m_manualMethod, &QRadioButton::clicked, this,
            [this] { selectMethod(SignInMethod::pasteKeyManually()); });

    // The three panels are built once and then only shown or hidden, so a typed password or a
    // finished result survives a change of method.
    auto* const panels = new QWidget(box);
    m_panelLayout = new QVBoxLayout(panels);
    m_panelLayout->setContentsMargins(0, 8, 0, 0);
    m_installPanel = buildInstallControls();
    m_manualPanel = buildManualKeyControls();
    m_testPanel = buildTestControls();
    m_panelLayout->addWidget(m_installPanel);
    m_panelLayout->addWidget(m_manualPanel);
    m_panelLayout->addWidget(m_testPanel);
    layout->addWidget(panels);

    layout->addWidget(new GuideLinkButton(box, m_environment.openUrl));
}

QWidget* AddServerView::buildInstallControls() {
    auto* const panel = new QWidget();
    auto* const layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* const warning = new SymbolLabel(QStringLiteral("installKeyWarning"), panel);
    // The install and manual panels each have such a warning. The list lets refreshSignIn give
    // both the same text and visibility.
    m_keyWarnings.append(warning);
    layout->addWidget(warning);
    m_passwordLabel = new QLabel(panel);
    m_password = new QLineEdit(panel);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setEchoMode(QLineEdit::Password);
    // Lets eventFilter see the Return key before the field does.
    m_password->installEventFilter(this);
    m_passwordLabel->setBuddy(m_password);
    // The install button depends on the password as well as on the connection fields, so typing
    // here must refresh too.
    connect(m_password, &QLineEdit::textChanged, this, [this] { refresh(); });
    layout->addWidget(m_passwordLabel);
    layout->addWidget(m_password);
    auto* const row = new QHBoxLayout();
    m_installButton = new QPushButton(panel);
    m_installButton->setObjectName(QStringLiteral("installKeyButton"));
    m_installButton->setAutoDefault(false);
    connect(m_installButton, &QPushButton::clicked, this, &AddServerView::runAutomaticInstall);
    auto* const progress = new QProgressBar(panel);
    progress->setObjectName(QStringLiteral("installProgress"));
    // A range from 0 to 0 makes the bar a busy indicator without a percentage, as the steps report
    // no progress.
    progress->setRange(0, 0);
    progress->setMaximumWidth(60);
    progress->setTextVisible(false);
    progress->setAccessibleName(tr("Installing"));
    row->addWidget(m_installButton);
    row->addWidget(progress);
    row->addStretch(1);
    layout->addLayout(row);
    m_installHint = new SymbolLabel(QStringLiteral("installHint"), panel);
    m_installSuccess = new SymbolLabel(QStringLiteral("installSuccess"), panel);
    m_installFailure = new FailureBlock(QStringLiteral("installFailure"), panel);
    layout->addWidget(m_installHint);
    layout->addWidget(m_installSuccess);
    layout->addWidget(m_installFailure);
    return panel;
}

QWidget* AddServerView::buildManualKeyControls() {
    auto* const panel = new QWidget();
    auto* const layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* const warning = new SymbolLabel(QStringLiteral("manualKeyWarning"), panel);
    m_keyWarnings.append(warning);
    layout->addWidget(warning);
    layout->addWidget(addServerCaption(tr("Public key to add to the server"), panel));
    m_publicKey = new QLabel(panel);
    m_publicKey->setObjectName(QStringLiteral("publicKey"));
    m_publicKey->setWordWrap(true);
    m_publicKey->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_publicKey->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_publicKey->setMargin(8);
    m_publicKey->setStyleSheet(
        QStringLiteral("background: rgba(128,128,128,26); border-radius: 6px;"));
    layout->addWidget(m_publicKey);
    m_copyKey = new QPushButton(tr("Copy public key"), panel);
    m_copyKey->setObjectName(QStringLiteral("copyKeyButton"));
    m_copyKey->setAutoDefault(false);
    // The key is read at the moment of the click, so a key that was still being generated when the
    // sheet opened is copied correctly.
    connect(m_copyKey, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setText(m_services.deviceKey.publicKeyOpenSSH().get());
    });
    layout->addWidget(m_copyKey, 0, Qt::AlignLeft);
    m_pasteInstructions = addServerCaption(QString(), panel);
    m_pasteInstructions->setObjectName(QStringLiteral("pasteInstructions"));
    layout->addWidget(m_pasteInstructions);
    m_staleWarning = new SymbolLabel(QStringLiteral("staleInstallWarning"), panel);
    layout->addWidget(m_staleWarning);
    return panel;
}

// Builds the test button, its results and the question about a host key. The success text never
// changes and is set here; refreshTest and refreshHostKeyQuestion fill in the rest.
QWidget* AddServerView::buildTestControls() {
    auto* const panel = new QWidget();
    auto* const layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* const row = new QHBoxLayout();
    m_testButton = new QPushButton(panel);
    m_testButton->setObjectName(QStringLiteral("testConnectionButton"));
    m_testButton->setAutoDefault(false);
    connect(m_testButton, &QPushButton::clicked, this, &AddServerView::runTestConnection);
    auto* const progress = new QProgressBar(panel);
    progress->setObjectName(QStringLiteral("testProgress"));
    progress->setRange(0, 0);
    progress->setMaximumWidth(60);
    progress->setTextVisible(false);
    progress->setAccessibleName(tr("Testing"));
    row->addWidget(m_testButton);
    row->addWidget(progress);
    row->addStretch(1);
    layout->addLayout(row);
    m_testInfo = new SymbolLabel(QStringLiteral("testInfo"), panel);
    m_testSuccess = new SymbolLabel(QStringLiteral("testSuccess"), panel);
    m_testSuccess->set(QStringLiteral("checkmark.circle.fill"),
                       tr("Connected — this server is reachable."), addServerGreen);
    m_testFailure = new FailureBlock(QStringLiteral("testFailure"), panel);
    m_trustText = addServerCaption(QString(), panel);
    m_trustText->setObjectName(QStringLiteral("trustText"));
    m_trustFingerprint = new QLabel(panel);
    m_trustFingerprint->setObjectName(QStringLiteral("trustFingerprint"));
    m_trustFingerprint->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The fingerprint is there to be compared with the server's own, so it can be selected and
    // copied by mouse or keyboard; the tab focus set below makes the keyboard way reachable.
    m_trustFingerprint->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                                Qt::TextSelectableByKeyboard);
    m_trustFingerprint->setFocusPolicy(Qt::TabFocus);
    m_trustButton = new QPushButton(panel);
    m_trustButton->setObjectName(QStringLiteral("trustButton"));
    m_trustButton->setAutoDefault(false);
    connect(m_trustButton, &QPushButton::clicked, this,
            &AddServerView::trustNewIdentityAndReconnect);
    layout->addWidget(m_testInfo);
    layout->addWidget(m_testSuccess);
    layout->addWidget(m_testFailure);
    layout->addWidget(m_trustText);
    layout->addWidget(m_trustFingerprint);
    layout->addWidget(m_trustButton, 0, Qt::AlignLeft);
    return panel;
}

// ---- Appearance and quick start ----

void AddServerView::loadSSHConfig() {
    // Picks one of three sources: the reader supplied by the environment, the remembered file of
    // an App Store build, or the user's default configuration. The first two fill the rows before
    // this returns; the third fills them later from a worker. Without a default path the list is
    // left as it was.
    if (m_environment.readSSHConfig) {
        showSSHConfigHosts(m_environment.readSSHConfig());
    } else if (m_environment.appStoreBuild) {
        showSSHConfigHosts(SSHConfigBookmarkStore::readBookmarkedConfig(
                               m_services.standardDefaults.settings(), DiagnosticLog::shared())
                               .value_or(QList<SSHConfigHost>()));
    } else if (const std::optional<QString> path = SSHConfigReader::defaultConfigURL()) {
        readSSHConfigOffThread(*path);
    }
}

// Includes may lead through slow or large files: the rows come when a worker has read them.
void AddServerView::readSSHConfigOffThread(const QString& path) {
    TaskHandle::start(
        [self = QPointer<AddServerView>(this), path](CancellationToken) -> QCoro::Task<void> {
            const QList<SSHConfigHost> hosts = co_await readSSHConfigOnWorker(path);
            if (!self)
                co_return;
            // The user may have typed a host while the file was being read, when there was nothing
            // to match it against, so the match is looked up again once the entries are there.
            self->showSSHConfigHosts(hosts);
            self->refreshDetectedMatch(self->m_hostname->text());
            self->refresh();
        });
}

void AddServerView::showSSHConfigHosts(const QList<SSHConfigHost>& hosts) {
    // Hosts and buttons must keep the same order and length, because refreshSSHConfigSection pairs
    // them by index. This is the place that fills both.
    m_sshConfigHosts = hosts;
    // Deleting the widgets also takes them out of the layout; the list is cleared at once, so no
    // pointer to a deleted button remains.
    qDeleteAll(m_sshConfigButtons);
    m_sshConfigButtons.clear();
    for (const SSHConfigHost& host : std::as_const(m_sshConfigHosts)) {
        auto* const button = new QuickStartRowButton(QStringLiteral("sshConfigHost:") + host.alias,
                                                     m_sshConfigSection);
        button->setTitle(host.alias);
        button->setCaption(host.hostname.value_or(QString()));
        // The handler has its own copy of the entry, so it doesn't depend on an element of a list
        // that a later import replaces.
        connect(button, &QAbstractButton::clicked, this,
                [this, host] { applySSHConfigEntry(host); });
        m_sshConfigRows->addWidget(button);
        button->show(); // rows added after an import would only show on the next event turn
        m_sshConfigButtons.append(button);
    }
}

// Lets the user choose the configuration file, remembers the choice and loads the entries again.
// Cancelling, or confirming without a file, leaves everything as it was.
void AddServerView::importSSHConfigViaPanel() {
    QFileDialog panel(this, tr("Choose your SSH config file"));
    panel.setObjectName(QStringLiteral("sshConfigPanel"));
    // The platform dialog has no room for the message; Qt's own does.
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setLabelText(QFileDialog::Accept, tr("Import"));
    // Names that begin with a dot count as hidden, so without this flag the .ssh folder wouldn't
    // be listed.
    panel.setFilter(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    auto* const message = new QLabel(
        tr("Pick ~/.ssh/config so Pelicarte can import the servers you already use over SSH."),
        &panel);
    message->setWordWrap(true);
    // Qt's own dialog is laid out as a grid, and the message goes into a new last row across all
    // columns. With any other layout this step is skipped.
    if (auto* const grid = qobject_cast<QGridLayout*>(panel.layout()))
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    const QDir sshFolder(QDir::home().filePath(QStringLiteral(".ssh")));
    if (sshFolder.exists())
        panel.setDirectory(sshFolder);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return;
    // The choice is stored first, since in an App Store build loadSSHConfig reads the file back
    // through that stored bookmark.
    SSHConfigBookmarkStore::saveBookmark(panel.selectedFiles().constFirst(),
                                         m_services.standardDefaults.settings(),
                                         DiagnosticLog::shared());
    loadSSHConfig();
    refresh();
}

// Does nothing when adding a server, or when the display name is already filled, so text that is
// already there isn't overwritten.
void AddServerView::prefillFromEditedServer() {
    if (!m_editing || !m_displayName->text().isEmpty())
        return;
    setFieldQuietly(m_displayName, m_editing->displayName);
    setFieldQuietly(m_hostname, m_editing->hostname);
    setFieldQuietly(m_port, QString::number(m_editing->port));
    setFieldQuietly(m_username, m_editing->username);
    if (m_editing->authMethod.kind != ServerAuthMethod::Kind::systemSSHConfig)
        return;
    const QString alias = m_editing->authMethod.payload;
    // An App Store build can't sign in through the system ssh, so the method stays at its default
    // there, although the alias is still remembered as chosen.
    if (!m_environment.appStoreBuild)
        m_signInMethod = SignInMethod::useSSHConfig(alias);
    m_selectedAlias = alias;
    const AddServerRules::ConnectionFields current = fields();
    const std::optional<int> port = AddServerRules::normalizedPort(current.port);
    const QString trimmedAlias = alias.trimmed();
    const QString host = current.hostname.trimmed();
    const QString user = current.username.trimmed();
    // Records the details the alias stands for, so a later edit can be recognized as leaving it.
    // If a part is missing there is no target, and the next edit of host, port or user name drops
    // the alias.
    if (port && !trimmedAlias.isEmpty() && !host.isEmpty() && !user.isEmpty())
        m_selectedAliasTarget = SSHConfigAliasSelectionTarget{trimmedAlias, host, user, *port};
}

// Sets a text without running the field's handlers, which could drop a selection while the form is
// half filled. The caller has to refresh the sheet itself.
void AddServerView::setFieldQuietly(QLineEdit* field, const QString& text) {
    const QSignalBlocker blocker(field);
    field->setText(text);
}

// Fills the fields first and resets the selection afterwards: the handlers run on each setText and
// may find a matching entry again, which the reset must have the last word on.
void AddServerView::applyThisComputer() {
    m_displayName->setText(tr("This computer"));
    m_hostname->setText(QStringLiteral("localhost"));
    m_port->setText(QStringLiteral("22"));
    m_username->setText(loginName());
    m_selectedAlias.reset();
    m_selectedAliasTarget.reset();
    m_detectedMatch.reset();
    m_signInMethod = SignInMethod::installKeyAutomatically();
    refresh();
}

void AddServerView::applySSHConfigEntry(const SSHConfigHost& host) {
    // Read before the fields change, because the handlers run by setText can drop the current
    // alias. It records that the user name in the field may come from an earlier entry.
    const bool hadChoice = m_selectedAlias.has_value();
    if (m_displayName->text().isEmpty())
        m_displayName->setText(host.alias);
    m_hostname->setText(AddServerRules::sshConfigVisibleHostname(host.hostname, host.alias));
    if (host.port)
        m_port->setText(QString::number(*host.port));
    // The entry's own user comes first. Otherwise a name in the field is kept only if no entry was
    // chosen before: after entry A filled in "deploy", choosing entry B without a user gives the
    // login name, not "deploy".
    QString user;
    if (host.user && !host.user->trimmed().isEmpty())
        user = host.user->trimmed();
    else if (!hadChoice && !m_username->text().trimmed().isEmpty())
        user = m_username->text().trimmed();
    else
        user = loginName().trimmed();
    m_username->setText(user);
    // Set only after all the fields. With the new alias in place beside an older target, the
    // handlers would take the half-filled form for an edit and drop the alias.
    m_selectedAlias = host.alias;
    // The target is taken from the fields rather than from the entry, so it includes the port and
    // user name that the entry left open.
    const AddServerRules::ConnectionFields current = fields();
    const std::optional<int> port = AddServerRules::normalizedPort(current.port);
    const QString alias = host.alias.trimmed();
    const QString hostname = current.hostname.trimmed();
    const QString username = current.username.trimmed();
    if (port && !alias.isEmpty() && !hostname.isEmpty() && !username.isEmpty())
        m_selectedAliasTarget = SSHConfigAliasSelectionTarget{alias, hostname, username, *port};
    else
        m_selectedAliasTarget.reset();
    m_detectedMatch = host;
    m_signInMethod = m_environment.appStoreBuild ? SignInMethod::installKeyAutomatically()
                                                 : SignInMethod::useSSHConfig(host.alias);
    refresh();
}

// ---- Field reactions ----

void AddServerView::onHostChanged() {
    invalidateSelectedAliasIfNeeded();
    refreshDetectedMatch(m_hostname->text());
    refresh();
}

// Removes characters that aren't numbers, for example from pasted text. For "22a" the inner
// setText("22") calls this handler again with clean text; that call does the work, and this one
// returns so it isn't done twice.
void AddServerView::onPortChanged(const QString& text) {
    QString filtered;
    for (const QChar character : text)
        if (character.isNumber())
            filtered.append(character);
    if (filtered != text) {
        m_port->setText(filtered);
        return;
    }
    invalidateSelectedAliasIfNeeded();
    refreshDetectedMatch(m_hostname->text());
    refresh();
}

void AddServerView::onUsernameChanged() {
    invalidateSelectedAliasIfNeeded();
    refreshDetectedMatch(m_hostname->text());
    refresh();
}

// Drops the chosen entry once host, port or user name no longer fit it. The test result goes as
// well, and the method falls back to installing a key if it was tied to this alias; a method the
// user chose instead is left alone.
void AddServerView::invalidateSelectedAliasIfNeeded() {
    if (!m_selectedAlias ||
        !AddServerRules::shouldClearSSHConfigAliasSelection(m_selectedAliasTarget, fields()))
        return;
    // Copied before the reset, as the comparison at the end still needs the alias.
    const QString dropped = *m_selectedAlias;
    m_selectedAlias.reset();
    m_selectedAliasTarget.reset();
    m_testResult.reset();
    m_testedConnectionTarget.reset();
    if (m_signInMethod == SignInMethod::useSSHConfig(dropped))
        m_signInMethod = SignInMethod::installKeyAutomatically();
}

// Finds the entry that fits the typed host. While the chosen entry still has this hostname the
// present match is kept, so a second entry for the same host can't take its place and appear as a
// suggestion.
void AddServerView::refreshDetectedMatch(const QString& hostText) {
    if (m_selectedAlias) {
        for (const SSHConfigHost& host : std::as_const(m_sshConfigHosts)) {
            if (host.alias != *m_selectedAlias)
                continue;
            if (hostText.toLower() == host.hostname.value_or(QString()).toLower())
                return;
            break;
        }
    }
    m_detectedMatch = SSHConfigMatch::match(hostText, m_sshConfigHosts);
}

// ---- Derived values ----

AddServerRules::ConnectionFields AddServerView::fields() const {
    return {m_hostname->text(), m_username->text(), m_port->text()};
}

// When editing, the server's own id is passed along so that its saved address isn't reported as a
// duplicate of itself.
bool AddServerView::duplicateHostHint() const {
    return AddServerRules::duplicateHostExists(
        m_hostname->text(), m_services.savedServers.servers().get(),
        m_editing ? std::optional<QUuid>(m_editing->id) : std::nullopt);
}

bool AddServerView::pickedThisComputer() const {
    return AddServerRules::namesThisComputer(m_hostname->text());
}

// Gates the Save button and the save itself. Valid fields are needed in every case; an edited
// server needs nothing more, while a new one also needs the proof that belongs to its method, for
// exactly the details now in the fields.
bool AddServerView::canSave() const {
    if (!AddServerRules::canRunConnectionTest(fields()))
        return false;
    if (isEditing())
        return true;
    switch (m_signInMethod.kind) {
    case SignInMethod::Kind::installKeyAutomatically:
        return installSucceededForCurrentFields();
    case SignInMethod::Kind::pasteKeyManually:
        return connectionTestSucceededForCurrentFields();
    case SignInMethod::Kind::useSSHConfig:
        return !m_environment.appStoreBuild && connectionTestSucceededForCurrentFields();
    }
    return false;
}

// A password of nothing but spaces counts as missing. The trimming is for this check only; the
// installation sends the password as typed.
bool AddServerView::canRunInstall() const {
    return AddServerRules::installTarget(fields(), m_services.deviceKey.publicKeyOpenSSH().get()) &&
           !m_password->text().trimmed().isEmpty();
}

// Compares host, user name, port and public key with those of the last successful installation. A
// new device key therefore ends the success just as a changed host does.
bool AddServerView::installSucceededForCurrentFields() const {
    const std::optional<AutomaticInstallTarget> current =
        AddServerRules::installTarget(fields(), m_services.deviceKey.publicKeyOpenSSH().get());
    return m_successfulInstallTarget && current && *current == *m_successfulInstallTarget;
}

// A failure speaks only of the details it was met with: once the host, port or user name
// changes, the last success (current or stale) shows again, or the hint when there was none.
std::optional<InstallResult> AddServerView::visibleInstallResult() const {
    if (!m_installResult || m_installResult->succeeded)
        return m_installResult;
    if (m_failedInstallTarget &&
        AddServerRules::installTarget(fields(), m_services.deviceKey.publicKeyOpenSSH().get()) ==
            m_failedInstallTarget)
        return m_installResult;
    // Example: the key was installed on port 22, then an attempt on 2222 failed. With the port at
    // 2200 that failure no longer applies and the earlier success is reported; refreshInstall
    // shows it as stale, because 2200 isn't 22.
    if (m_successfulInstallTarget)
        return InstallResult::success();
    return std::nullopt;
}

bool AddServerView::hasStaleAutomaticInstallSuccess() const {
    return AddServerRules::hasStaleAutomaticInstallSuccess(
        m_successfulInstallTarget, fields(), m_services.deviceKey.publicKeyOpenSSH().get());
}

// The advice depends on where the user is: editing can be saved anyway, the manual method first
// has to switch back, and otherwise the install button is already in view.
QString AddServerView::staleAutomaticInstallMessage() const {
    if (isEditing())
        return tr("Connection details changed after the automatic install. Install the key again "
                  "before relying on this saved server.");
    if (m_signInMethod.kind == SignInMethod::Kind::pasteKeyManually)
        return tr("Connection details changed after the automatic install. Switch back and "
                  "install the key again before saving.");
    return tr("Connection details changed. Enter the password and install the key again before "
              "saving.");
}

// Names the credential a test ran with, so that changing the sign-in method makes the result lapse
// like a changed host does. Installing and pasting share one identifier, since both sign in with
// the device key.
QString AddServerView::connectionTestAuthIdentifier() const {
    if (m_signInMethod.kind != SignInMethod::Kind::useSSHConfig)
        return QStringLiteral("device-key:") + DeviceKey::secretStoreAccount;
    return (m_environment.appStoreBuild ? QStringLiteral("unsupported-ssh-config:")
                                        : QStringLiteral("ssh-config:")) +
           m_signInMethod.alias;
}

std::optional<ConnectionTestTarget> AddServerView::currentConnectionTestTarget() const {
    const AddServerRules::ConnectionFields current = fields();
    if (!AddServerRules::canRunConnectionTest(current))
        return std::nullopt;
    // canRunConnectionTest has already established that the port parses, so the optional holds a
    // value here.
    return ConnectionTestTarget{current.hostname.trimmed(), current.username.trimmed(),
                                *AddServerRules::normalizedPort(current.port),
                                connectionTestAuthIdentifier().trimmed()};
}

// Shows the stored result only while the details equal those tested. After a good test on port 22,
// changing the port to 2222 hides it, and changing back to 22 shows it again without a new test.
std::optional<InstallResult> AddServerView::visibleTestResult() const {
    const std::optional<ConnectionTestTarget> current = currentConnectionTestTarget();
    if (!m_testedConnectionTarget || !current || *current != *m_testedConnectionTarget)
        return std::nullopt;
    return m_testResult;
}

bool AddServerView::connectionTestSucceededForCurrentFields() const {
    const std::optional<InstallResult> visible = visibleTestResult();
    return visible && visible->succeeded;
}

// The method to save. An edited server that signs in with a password or an imported key keeps
// that sign-in unless the user picked a method: falling back to the device key would break a
// login that works.
ServerAuthMethod AddServerView::chosenAuthMethod() const {
    if (m_editing && !m_methodPicked &&
        (m_editing->authMethod.kind == ServerAuthMethod::Kind::password ||
         m_editing->authMethod.kind == ServerAuthMethod::Kind::importedKey))
        return m_editing->authMethod;
    if (m_signInMethod.kind == SignInMethod::Kind::useSSHConfig && !m_environment.appStoreBuild)
        return ServerAuthMethod::systemSSHConfig(m_signInMethod.alias);
    // Reached for the install and paste methods, which differ in how the key gets onto the server
    // but not in how the app signs in, and for an SSH config choice in an App Store build.
    return ServerAuthMethod::deviceKey(DeviceKey::secretStoreAccount);
}

// Builds a server from the fields with a new id on each call, so a test or verification never runs
// under the id of a saved server. For a new server the same object is what gets saved.
Server AddServerView::throwAwayServer(const ServerAuthMethod& authMethod) const {
    Server server;
    server.id = QUuid::createUuid();
    server.lifetimeToken = QUuid::createUuid();
    server.hostname = m_hostname->text().trimmed();
    server.displayName =
        AddServerRules::resolvedDisplayName(m_displayName->text(), server.hostname);
    // Callers have checked the fields before they get here, so the 22 is only a fallback for a
    // port that doesn't parse.
    server.port = AddServerRules::normalizedPort(m_port->text()).value_or(22);
    server.username = m_username->text().trimmed();
    server.authMethod = authMethod;
    server.isDefault = false;
    server.createdAt = QDateTime::currentDateTimeUtc();
    return server;
}

// ---- Actions ----

void AddServerView::selectMethod(const SignInMethod& method) {
    m_signInMethod = method;
    // Marks a deliberate choice. Without it chosenAuthMethod keeps the password or imported key of
    // an edited server.
    m_methodPicked = true;
    refresh();
}

// Checks canSave() again rather than rely on the button's state. In spite of its name it installs
// nothing; it saves and closes.
void AddServerView::saveAfterMaybeInstalling() {
    if (!canSave())
        return;
    const Server fresh = throwAwayServer(chosenAuthMethod());
    if (m_editing) {
        // Starts from the saved server and replaces only what the form covers, so the id, lifetime
        // token, default flag and creation date stay as they were.
        Server updated = *m_editing;
        updated.displayName = fresh.displayName;
        updated.hostname = fresh.hostname;
        updated.port = fresh.port;
        updated.username = fresh.username;
        updated.authMethod = fresh.authMethod;
        m_services.savedServersAsking.updateServer(updated);
    } else {
        // The server is added before the callback runs, so the callback is given the id of a
        // server already handed over for saving.
        m_services.savedServersAsking.addServer(fresh);
        if (m_onAdded)
            m_onAdded(fresh.id);
    }
    accept();
}

// Clears the last result and any open question about a host key, then tests the present details in
// a background task. A test through the SSH config first looks for an unknown host key; a test
// with the device key goes straight to connecting.
void AddServerView::runTestConnection() {
    m_testResult.reset();
    m_testedConnectionTarget.reset();
    m_hostKeyResetOffer.reset();
    m_newHostKey.reset();
    m_testInProgress = true;
    // The details are fixed here and travel with the task. If the user edits a field meanwhile,
    // the result is stored for the old details and visibleTestResult keeps it hidden.
    const std::optional<ConnectionTestTarget> target = currentConnectionTestTarget();
    if (!target) {
        m_testInProgress = false;
        refresh();
        return;
    }
    const bool throughSSHConfig =
        m_signInMethod.kind == SignInMethod::Kind::useSSHConfig && !m_environment.appStoreBuild;
    const ServerAuthMethod authMethod =
        throughSSHConfig ? ServerAuthMethod::systemSSHConfig(m_signInMethod.alias)
                         : ServerAuthMethod::deviceKey(DeviceKey::secretStoreAccount);
    // ssh would add a new key to the user's known hosts unseen: it is shown and asked about first.
    const QString keyAlias = throughSSHConfig ? m_signInMethod.alias : QString();
    const Server server = throwAwayServer(authMethod);
    auto factory = std::make_shared<SSHConnectionFactory>(
        m_services.secretStore, m_services.knownHosts, m_environment.appStoreBuild,
        m_environment.connections);
    // Shows the progress bar and disables the button before the task starts, which prevents a
    // second test from the button in the meantime.
    refresh();
    TaskHandle::start(
        [self = QPointer<AddServerView>(this), factory, server, tested = *target,
         limits = addServerLimitsOf(m_environment), keyAlias,
         configFile = m_environment.sshConfigFile](CancellationToken) -> QCoro::Task<void> {
            if (!keyAlias.isEmpty()) {
                // The lookup is a blocking call, so it is awaited rather than made directly, and
                // it has the connect limit as its bound.
                auto finding = awaitBlockingCall([keyAlias, configFile, limit = limits.connect] {
                    return SSHConfigHostKey::find(keyAlias, configFile, limit);
                });
                const std::optional<SSHConfigHostKey::NewKey> newKey = co_await std::move(finding);
                if (newKey && self)
                    self->askToTrust(*newKey, tested);
                // With a new key the test stops here without connecting; trustNewSSHConfigKey
                // starts it afresh once the user agrees. If the sheet is gone there is nobody to
                // ask or tell.
                if (newKey || !self)
                    co_return;
            }
            std::exception_ptr failure;
            try {
                co_await addServerProve(factory, server, limits);
            } catch (...) {
                failure = std::current_exception();
            }
            // The connection may have taken long enough for the sheet to be closed, so the pointer
            // is checked before any member is touched.
            if (!self)
                co_return;
            self->m_testInProgress = false;
            if (!failure) {
                // Result and tested details are stored as a pair, because visibleTestResult shows
                // nothing without both. A cancelled test stores neither, and the hint to test
                // comes back.
                self->m_testResult = InstallResult::success();
                self->m_testedConnectionTarget = tested;
            } else if (!ConnectionErrors::isCancellation(failure)) {
                const auto [headline, detail] = AddServerRules::splitInstallError(
                    failure, server.hostname, static_cast<int>(server.port));
                // The failure is translated a second time for its category, which the headline and
                // detail don't carry. Only a mismatched host key leads to the offer to trust the
                // new identity.
                const ConnectionDiagnostic diagnostic =
                    ConnectionDiagnostics::translate(AddServerRules::rawErrorText(failure));
                self->m_testResult = InstallResult::failure(headline, detail);
                self->m_testedConnectionTarget = tested;
                if (diagnostic.category == ConnectionFailureCategory::hostKeyMismatch &&
                    !server.hostname.isEmpty())
                    self->m_hostKeyResetOffer =
                        HostKeyResetOffer{server.hostname, static_cast<int>(server.port),
                                          addServerPresentedFingerprint(failure)};
            }
            self->refresh();
        });
}

// Forgets the old pin and pins the key the failed test met, so the retest accepts that key
// and no other.
void AddServerView::trustNewIdentityAndReconnect() {
    // A new key from the SSH config is handled apart, since it goes into ssh's own known hosts
    // file and not into the app's store.
    if (m_newHostKey) {
        trustNewSSHConfigKey();
        return;
    }
    if (!m_hostKeyResetOffer)
        return;
    // Copied because the retest at the end clears the member.
    const HostKeyResetOffer offer = *m_hostKeyResetOffer;
    // The old pin is removed before the new one is set. Without a presented fingerprint this is
    // the only change, and the retest meets a host without a pin.
    m_services.connections.revokeTrustedHostIdentity(offer.host, offer.port);
    if (offer.presentedFingerprint) {
        try {
            m_services.knownHosts->trust(offer.host, offer.port, *offer.presentedFingerprint);
        } catch (const std::exception&) {
            // The retest then meets an unpinned key and reports whatever the transport finds.
        }
    }
    runTestConnection();
}

// Stores the question as a failed test. That way it follows the rule for other results: it shows
// only while the fields match what was tested, and it doesn't allow saving.
void AddServerView::askToTrust(const SSHConfigHostKey::NewKey& key,
                               const ConnectionTestTarget& tested) {
    m_testInProgress = false;
    m_newHostKey = key;
    m_testedConnectionTarget = tested;
    m_testResult = InstallResult::failure(tr("The server's key isn't trusted yet."), QString());
    refresh();
}

// Adds the key the user checked to their known hosts, where ssh finds it, and tests again.
void AddServerView::trustNewSSHConfigKey() {
    // To be called only while a new key is pending, as the optional is read unchecked. The copy is
    // needed because the member is cleared on both ways out.
    const SSHConfigHostKey::NewKey key = *m_newHostKey;
    try {
        SSHConfigHostKey::trust(key);
    } catch (const std::exception& error) {
        // refreshTest hides the failure block while a new key is pending, so the key must go for
        // the message to appear. The tested details stay from askToTrust, which keeps the result
        // visible.
        m_newHostKey.reset();
        m_testResult =
            InstallResult::failure(tr("The key couldn't be added to ") + key.knownHostsFile,
                                   QString::fromLocal8Bit(error.what()));
        refresh();
        return;
    }
    runTestConnection();
}

// Installs the key with the password, then signs in with the key to prove that it works. The last
// result is cleared but the last successful target is kept, so a failed retry doesn't erase what
// an earlier installation proved.
void AddServerView::runAutomaticInstall() {
    m_installResult.reset();
    m_failedInstallTarget.reset();
    m_installInProgress = true;
    const QString password = m_password->text();
    const std::optional<AutomaticInstallTarget> target =
        AddServerRules::installTarget(fields(), m_services.deviceKey.publicKeyOpenSSH().get());
    // The same conditions as canRunInstall, checked again on the values this attempt will use; if
    // they fail, the progress state is taken back.
    if (!target || password.trimmed().isEmpty()) {
        m_installInProgress = false;
        refresh();
        return;
    }
    auto factory = std::make_shared<SSHConnectionFactory>(
        m_services.secretStore, m_services.knownHosts, m_environment.appStoreBuild,
        m_environment.connections);
    // Signs in with the device key, not the password: writing the key to the server doesn't show
    // that the server accepts it.
    const Server verification =
        throwAwayServer(ServerAuthMethod::deviceKey(DeviceKey::secretStoreAccount));
    refresh();
    // The task gets copies of everything it needs, so it can finish when the sheet closes and
    // isn't affected by later edits. The sheet itself is held only weakly.
    TaskHandle::start([self = QPointer<AddServerView>(this), factory, verification,
                       knownHosts = m_services.knownHosts, attempt = *target, password,
                       limits = addServerLimitsOf(m_environment)](
                          CancellationToken) -> QCoro::Task<void> {
        std::optional<InstallResult> result;
        try {
            // First step: sign in with the password and add the key. If this fails, the
            // verification below is never tried.
            co_await KeyInstaller::installKey(attempt.publicKeyLine, attempt.hostname, attempt.port,
                                              attempt.username, password, knownHosts, 30);
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            // A cancellation isn't reported as a failure: the result stays empty, and the sheet
            // goes back to its hint.
            if (!ConnectionErrors::isCancellation(failure)) {
                const auto [headline, detail] =
                    AddServerRules::splitInstallError(failure, attempt.hostname, attempt.port);
                result = InstallResult::failure(headline, detail);
            }
            if (self) {
                self->m_installInProgress = false;
                self->m_installResult = result;
                // Ties the failure to its details, so visibleInstallResult can stop showing it
                // once the fields change.
                self->m_failedInstallTarget = attempt;
                self->refresh();
            }
            co_return;
        }
        std::exception_ptr failure;
        try {
            // Second step: connect with the new key and run a harmless command. Only when this
            // passes does the installation count as a success.
            co_await addServerProve(factory, verification, limits);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            result = InstallResult::success();
        } else if (!ConnectionErrors::isCancellation(failure)) {
            auto [headline, detail] =
                AddServerRules::splitInstallError(failure, attempt.hostname, attempt.port);
            // A refused sign-in means something else here than in the first step. The password has
            // already worked, so the usual advice to check it would mislead; the cause lies in how
            // the server treats the key.
            if (ConnectionDiagnostics::translate(AddServerRules::rawErrorText(failure)).category ==
                ConnectionFailureCategory::authenticationFailed)
                headline = QStringLiteral(
                    "The key was installed, but the server refused to log in with it. That "
                    "usually means the server's permissions or SSH settings are blocking the key "
                    "— check that the home folder and ~/.ssh aren't writable by other users, and "
                    "that the server's sshd (StrictModes / AuthorizedKeysFile) allows it, then "
                    "install again.");
            result = InstallResult::failure(headline, detail);
        }
        if (!self)
            co_return;
        self->m_installInProgress = false;
        // Empty after a cancelled verification; then neither a success nor a failure is recorded.
        if (result) {
            self->m_installResult = result;
            if (result->succeeded) {
                // Saving depends on this target, which holds the details the attempt ran with and
                // not those now in the fields. If they were edited meanwhile, the success shows as
                // stale.
                self->m_successfulInstallTarget = attempt;
                // The password has done its work and is removed from the field. This also disables
                // the install button until a password is typed again.
                self->m_password->clear();
            } else {
                self->m_failedInstallTarget = attempt;
            }
        }
        self->refresh();
    });
}

bool AddServerView::eventFilter(QObject* watched, QEvent* event) {
    // Return in the password field neither installs nor saves.
    if (watched == m_password && event->type() == QEvent::KeyPress) {
        // A dialog answers Return by pressing its default button, which is Save here. Returning
        // true ends the event before that can happen; other keys go on as usual.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- What the sheet shows ----

void AddServerView::refresh() {
    // Brings the whole sheet in line with the members and the fields. It changes no field's text,
    // so it doesn't set off the handlers that call it, and it can be called as often as needed
    // after any change of state.
    refreshConnection();
    refreshSignIn();
    m_save->setEnabled(canSave());
}

void AddServerView::refreshConnection() {
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    // Shows the name an empty field will lead to, since resolvedDisplayName falls back to the
    // hostname.
    m_displayName->setPlaceholderText(m_hostname->text().isEmpty()
                                          ? tr("Optional — we'll use the server address")
                                          : m_hostname->text());
    // A chosen SSH config entry is the one ticked, even where it reaches this computer.
    const bool thisComputer = pickedThisComputer() && !m_selectedAlias;
    m_thisComputer->setSymbol(thisComputer ? QStringLiteral("checkmark.circle.fill")
                                           : QStringLiteral("laptopcomputer"),
                              thisComputer ? IconCatalogue::accent(palette()) : secondary);
    m_thisComputerHint->setVisible(thisComputer);
    m_thisComputer->setCaption(thisComputerCaption(thisComputer));
    refreshSSHConfigSection();
    m_duplicateHint->setVisible(duplicateHostHint());
    // With nothing chosen, the empty optional differs from any alias, so a match is suggested.
    // Once the matching entry itself is chosen, the suggestion goes away.
    const bool suggest = m_detectedMatch && m_selectedAlias != m_detectedMatch->alias;
    m_suggestion->setVisible(suggest);
    if (suggest)
        m_suggestion->setTitle(tr("This matches your SSH config entry ") + m_detectedMatch->alias);
}

// A name given by the environment takes the place of the one found on this computer.
QString AddServerView::loginName() const {
    return m_environment.loginName.isEmpty() ? addServerLoginName() : m_environment.loginName;
}

// Once the host names this computer the card tells whom and which port the fields reach;
// before, what choosing it would fill in.
QString AddServerView::thisComputerCaption(bool picked) const {
    // With localhost, user "dev" and port 2222 the card says "dev, port 2222"; if the port isn't
    // valid it says just "dev". Before this computer is picked it shows the login name and port
    // 22, which are what a click fills in.
    const QString typedUser = m_username->text().trimmed();
    const QString user = picked && !typedUser.isEmpty() ? typedUser : loginName();
    const std::optional<int> typedPort = AddServerRules::normalizedPort(m_port->text());
    const QString port =
        picked ? (typedPort ? QString::number(*typedPort) : QString()) : QStringLiteral("22");
    const QString reach = port.isEmpty() ? user : tr("%1, port %2").arg(user, port);
    return tr("Run sessions on the computer you're using right now (") + reach +
           QStringLiteral(").");
}

void AddServerView::refreshSSHConfigSection() {
    const bool hasHosts = !m_sshConfigHosts.isEmpty();
    // Where an entry can be suggested, its line keeps its place, so typing moves nothing below.
    reserveSpace(m_suggestion, hasHosts);
    // An App Store build shows the section even without entries, because that is where the file
    // can be imported.
    m_sshConfigSection->setVisible(hasHosts || m_environment.appStoreBuild);
    m_sshConfigCaption->setVisible(hasHosts);
    for (qsizetype index = 0; index < m_sshConfigButtons.size(); ++index) {
        // The button at an index belongs to the host at the same index. Comparing with an unset
        // alias gives false, so nothing is ticked until an entry is chosen.
        const bool chosen = m_selectedAlias == m_sshConfigHosts.at(index).alias;
        m_sshConfigButtons.at(index)->setSymbol(
            chosen ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("server.rack"),
            chosen ? IconCatalogue::accent(palette()) : palette().color(QPalette::PlaceholderText));
    }
    if (!m_environment.appStoreBuild)
        return;
    m_chooseOtherSSHConfig->setVisible(hasHosts);
    m_importPrompt->setVisible(!hasHosts);
    m_importSSHConfig->setVisible(!hasHosts);
    m_importSSHConfig->setSymbol(QStringLiteral("square.and.arrow.down"),
                                 IconCatalogue::accent(palette()));
}

void AddServerView::refreshSignIn() {
    // The SSH config method is offered only with a chosen entry to use, and never in an App Store
    // build.
    const bool offerSSHConfig = m_selectedAlias && !m_environment.appStoreBuild;
    m_sshConfigMethod->parentWidget()->setVisible(offerSSHConfig);
    if (offerSSHConfig) {
        const QString title = tr("Use your SSH config (") + *m_selectedAlias + QStringLiteral(")");
        m_sshConfigMethod->setText(title);
        m_sshConfigMethod->setAccessibleName(title);
        auto* const caption = m_sshConfigMethod->parentWidget()->findChild<QLabel*>();
        caption->setText(tr("We'll connect the same way \"ssh ") + *m_selectedAlias +
                         tr("\" does. Recommended — your existing config already works."));
    }
    // The alias may be read here because offerSSHConfig is tested first and is true only when an
    // alias is set.
    m_sshConfigMethod->setChecked(offerSSHConfig &&
                                  m_signInMethod == SignInMethod::useSSHConfig(*m_selectedAlias));
    m_installMethod->setChecked(m_signInMethod.kind == SignInMethod::Kind::installKeyAutomatically);
    m_manualMethod->setChecked(m_signInMethod.kind == SignInMethod::Kind::pasteKeyManually);

    // A warning text is present when the secret store can't keep the device key for good. It
    // matters for the methods that put this key on a server, and those are the panels that carry
    // the label.
    const bool warn = m_services.storageNotices.secretStorePersistenceWarning().get().has_value();
    for (SymbolLabel* warning : std::as_const(m_keyWarnings)) {
        warning->set(QStringLiteral("key.slash"),
                     tr("This device key isn't being saved permanently: no keyring is unlocked to "
                        "keep it. If you add it to a server now, that server may stop "
                        "recognizing this device after you quit Pelicarte. Unlock your keyring or "
                        "install one (for example GNOME Keyring), or sign in with your own SSH "
                        "key through a host of your SSH config."),
                     addServerOrange);
        warning->setVisible(warn);
    }
    m_installPanel->setVisible(m_signInMethod.kind == SignInMethod::Kind::installKeyAutomatically);
    m_manualPanel->setVisible(m_signInMethod.kind == SignInMethod::Kind::pasteKeyManually);
    // The install method has no test panel, since the installation ends with a test of its own.
    m_testPanel->setVisible(m_signInMethod.kind != SignInMethod::Kind::installKeyAutomatically);
    refreshInstall();
    refreshManual();
    refreshTest();
}

void AddServerView::refreshInstall() {
    const QString user = m_username->text();
    const QString passwordLabel =
        tr("Server password for ") + (user.isEmpty() ? tr("this account") : user);
    m_passwordLabel->setText(passwordLabel);
    m_password->setAccessibleName(passwordLabel);
    m_installButton->setText(m_installInProgress ? tr("Installing…") : tr("Install key now"));
    m_installButton->setAccessibleName(m_installButton->text());
    m_installButton->setEnabled(canRunInstall() && !m_installInProgress);
    m_installPanel->findChild<QProgressBar*>()->setVisible(m_installInProgress);
    const std::optional<InstallResult> visible = visibleInstallResult();
    // The hint says what is still needed before saving. An edited server can be saved without a
    // proof, so it gets none.
    const bool hint = !isEditing() && !visible && !m_installInProgress;
    m_installHint->setVisible(hint);
    if (hint)
        m_installHint->set(QStringLiteral("info.circle"),
                           AddServerRules::connectionFieldReason(fields()).value_or(
                               tr("Install the key before saving.")),
                           palette().color(QPalette::PlaceholderText));
    const bool succeeded = visible && visible->succeeded;
    m_installSuccess->setVisible(succeeded);
    // A success has two faces. For the details now in the fields it is green and allows saving;
    // for other details it turns into an orange warning asking to install again.
    if (succeeded && installSucceededForCurrentFields())
        m_installSuccess->set(QStringLiteral("checkmark.circle.fill"),
                              tr("Key installed. You can Save now."), addServerGreen);
    else if (succeeded)
        m_installSuccess->set(QStringLiteral("exclamationmark.triangle.fill"),
                              staleAutomaticInstallMessage(), addServerOrange);
    if (visible && !visible->succeeded)
        m_installFailure->showFailure(visible->headline, visible->detail);
    else
        m_installFailure->hide();
}

void AddServerView::refreshManual() {
    const QString key = m_services.deviceKey.publicKeyOpenSSH().get();
    // An empty key means it isn't ready yet. Copying stays disabled until then, and the
    // subscription made in the constructor refreshes the sheet when the key arrives.
    m_publicKey->setText(key.isEmpty() ? tr("Generating…") : key);
    m_copyKey->setEnabled(!key.isEmpty());
    const QString user = m_username->text();
    m_pasteInstructions->setText(tr("Paste this into ~/.ssh/authorized_keys for the user '") +
                                 (user.isEmpty() ? QStringLiteral("yourname") : user) +
                                 tr("' on the server."));
    // A successful test with the present details shows that the sign-in works, so the warning
    // about the older installation is no longer needed.
    const bool stale =
        hasStaleAutomaticInstallSuccess() && !connectionTestSucceededForCurrentFields();
    m_staleWarning->setVisible(stale);
    if (stale)
        m_staleWarning->set(QStringLiteral("exclamationmark.triangle.fill"),
                            staleAutomaticInstallMessage(), addServerOrange);
}

void AddServerView::refreshTest() {
    m_testButton->setText(m_testInProgress ? tr("Testing…") : tr("Test connection"));
    m_testButton->setAccessibleName(m_testButton->text());
    m_testButton->setEnabled(AddServerRules::canRunConnectionTest(fields()) && !m_testInProgress);
    m_testPanel->findChild<QProgressBar*>()->setVisible(m_testInProgress);
    const std::optional<InstallResult> visible = visibleTestResult();
    // Gives the first missing field, or the request to test once the fields are complete. As with
    // the installation, an edited server gets no such hint.
    const bool info = !visible && !isEditing();
    m_testInfo->setVisible(info);
    if (info)
        m_testInfo->set(QStringLiteral("info.circle"),
                        AddServerRules::connectionFieldReason(fields()).value_or(
                            tr("Test the connection before saving.")),
                        palette().color(QPalette::PlaceholderText));
    m_testSuccess->setVisible(visible && visible->succeeded);
    const bool failed = visible && !visible->succeeded;
    // While a new key waits for an answer the question itself is the message, so the failure block
    // is kept out of the way.
    if (failed && !m_newHostKey)
        m_testFailure->showFailure(visible->headline, visible->detail);
    else
        m_testFailure->hide();
    refreshHostKeyQuestion(failed);
}

// Shows the question about a host key below a failed test. Tying it to the visible failure hides
// it as soon as the fields change, so the user can't trust a key for details other than those
// tested.
void AddServerView::refreshHostKeyQuestion(bool failed) {
    const bool offer = failed && (m_hostKeyResetOffer || m_newHostKey);
    m_trustText->setVisible(offer);
    m_trustButton->setVisible(offer);
    std::optional<QString> fingerprint;
    // A new key comes first, the same order in which trustNewIdentityAndReconnect acts, so the
    // text always describes what the button does.
    if (m_newHostKey) {
        m_trustText->setText(
            tr("This computer hasn't connected to %1 before. Check that this is the server's own "
               "key (on the server, ssh-keygen -lf /etc/ssh/ssh_host_ed25519_key.pub shows it), "
               "then trust it: it is added to %2, where ssh keeps the servers you trust.")
                .arg(m_signInMethod.alias, m_newHostKey->knownHostsFile));
        m_trustButton->setText(tr("Trust this key and connect"));
        fingerprint = m_newHostKey->keyType + QStringLiteral("  ") + m_newHostKey->fingerprint;
    } else if (m_hostKeyResetOffer) {
        m_trustText->setText(
            tr("The server's identity changed. If you expected this (server rebuilt or "
               "re-keyed), you can trust the new identity and reconnect."));
        m_trustButton->setText(tr("Trust new identity and reconnect"));
        if (m_hostKeyResetOffer->presentedFingerprint)
            fingerprint = tr("It now presents ") + *m_hostKeyResetOffer->presentedFingerprint;
    }
    m_trustButton->setAccessibleName(m_trustButton->text());
    // A changed identity may come without a fingerprint; the line is then hidden while text and
    // button remain.
    m_trustFingerprint->setVisible(offer && fingerprint);
    m_trustFingerprint->setText(fingerprint.value_or(QString()));
    m_trustFingerprint->setAccessibleName(fingerprint.value_or(QString()));
}

} // namespace pelicarte
