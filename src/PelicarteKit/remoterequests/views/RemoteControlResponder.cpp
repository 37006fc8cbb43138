/*
 * Answers remote-control requests that arrive as files in an exchange folder. A timer drives
 * drain, which hands the channel two callbacks: one judges a request against settings read afresh,
 * the other executes it and returns the result to write back. Execution goes through small helper
 * functions that turn missing input or a missing target into a failure with a readable reason.
 * Commands about the window work without a model; the others first ask the source for the services
 * and fail while there are none. The timer and the heartbeat start and stop together.
 */
#include "PelicarteKit/remoterequests/views/RemoteControlResponder.h"

#include "PelicarteKit/preferences/DefaultsStoreAsking.h"
#include "PelicarteKit/reading/ReadingViewRecordsReading.h"
#include "PelicarteKit/remoterequests/RemoteControlRequests.h"
#include "PelicarteKit/shell/MainWindowRegistry.h"
#include "PelicarteKit/viewing/SessionViewingAsking.h"
#include "PelicarteKit/viewing/SessionViewingReading.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/persistence/FileError.h"
#include "PelicarteCore/reading/ReadingMarkdown.h"
#include "PelicarteCore/services/RemoteControlConfig.h"
#include "PelicarteCore/services/RemoteControlProtocol.h"

#include <QProcessEnvironment>
#include <QUrl>

namespace pelicarte {

namespace remotecontrolresponder {

RemoteControlResult failure(const QString& reason) {
    RemoteControlResult result;
    result.error = reason;
    return result;
}

RemoteControlResult success() {
    RemoteControlResult result;
    result.ok = true;
    return result;
}

// A non-empty session name takes precedence over an index, and a name that matches nothing fails
// without trying the index. An empty name counts as not given.
RemoteControlResult openSessionFor(RemoteControlRequests& requests,
                                   const RemoteControlRequest& request) {
    std::optional<QString> title;
    if (request.session && !request.session->isEmpty()) {
        title =
            requests.remoteControlSelectSession(*request.session, request.server, request.socket);
        // The three texts go into one arg call, which fills the places in a single pass, so a
        // session name that itself contains "%2" stays as it is.
        if (!title)
            return failure(QStringLiteral("no session named %1 matched (server: %2, socket: %3)")
                               .arg(*request.session,
                                    request.server.value_or(QStringLiteral("any")),
                                    request.socket.value_or(QStringLiteral("any"))));
    } else if (!request.index) {
        return failure(QStringLiteral("open-session needs an index or a session name"));
    } else {
        // Positions count from 0, so with 3 sessions the last valid index is 2, and 3 gives "index
        // 3 out of range (have 3 sessions)".
        title = requests.remoteControlSelectSession(qsizetype(*request.index));
        if (!title)
            return failure(QStringLiteral("index %1 out of range (have %2 sessions)")
                               .arg(*request.index)
                               .arg(requests.remoteControlOrderedSessionRefs().size()));
    }
    RemoteControlResult result = success();
    result.selectedSession = title;
    return result;
}

RemoteControlResult setReading(RemoteControlRequests& requests,
                               const RemoteControlRequest& request) {
    // The mode is parsed before the model is touched, so an unknown word changes nothing.
    const auto intent = RemoteControlProtocol::readingIntent(request.mode);
    if (!intent)
        return failure(QStringLiteral("reading mode must be on, off, or toggle (got %1)")
                           .arg(request.mode.value_or(QString())));
    // An empty answer means that no terminal is active, which is different from a reading view
    // that is off.
    const auto on = requests.remoteControlSetReading(*intent);
    if (!on)
        return failure(QStringLiteral("no session is focused; open one first"));
    RemoteControlResult result = success();
    result.readingOn = on;
    return result;
}

RemoteControlResult typeIntoTerminal(SessionViewingAsking& viewing,
                                     const RemoteControlRequest& request) {
    // Only an absent text is refused here; an empty one is passed on. The terminal receives the
    // text as UTF-8 bytes.
    if (!request.text)
        return failure(QStringLiteral("type needs text"));
    if (!viewing.typeIntoActiveTerminal(request.text->toUtf8()))
        return failure(QStringLiteral("no terminal is focused; open a session first"));
    return success();
}

RemoteControlResult bringMainWindowForward() {
    // A minimized window is unmapped, and the window manager would keep it so when asked to
    // activate it.
    MainWindowRegistry& registry = MainWindowRegistry::shared();
    // Clears the minimized flag alone, so a maximized or full-screen window returns in that state.
    // This has to come before bringToFront, for the reason given above.
    if (QWidget* window = registry.window(); window && window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    registry.bringToFront();
    return success();
}

// What starting the application again does. With no main window open (session windows only),
// the new copy is told so and takes over, which brings one back.
RemoteControlResult bringForward() {
    if (!MainWindowRegistry::shared().window())
        return failure(QStringLiteral("no main window is open"));
    return bringMainWindowForward();
}

// A link opened outside the application names a path but not the session whose server holds
// it, so it only brings the main window forward.
RemoteControlResult openLink(const RemoteControlRequest& request) {
    // Only the scheme is checked; the rest of the link is not used here.
    const QUrl link(request.text.value_or(QString()));
    if (link.scheme() != ReadingMarkdown::openScheme)
        return failure(
            QStringLiteral("open-link needs a %1 link").arg(ReadingMarkdown::openScheme));
    return bringMainWindowForward();
}

} // namespace remotecontrolresponder

using namespace remotecontrolresponder;

std::unique_ptr<RemoteControlResponder>
RemoteControlResponder::make(double pollInterval, std::shared_ptr<const ServicesSource> source,
                             DefaultsStoreAsking& defaults) {
    // A FileError, from finding the folder or from building the responder, becomes a null pointer,
    // so callers must check the result. Other exceptions pass through.
    try {
        return std::make_unique<RemoteControlResponder>(RemoteControlProtocol::folder(),
                                                        pollInterval, std::move(source), defaults);
    } catch (const FileError&) {
        return nullptr;
    }
}

RemoteControlResponder::RemoteControlResponder(FileExchangeFolder folder, double pollInterval,
                                               std::shared_ptr<const ServicesSource> source,
                                               DefaultsStoreAsking& defaults)
    : m_folder(std::move(folder)), m_source(std::move(source)), m_defaults(defaults) {
    // The interval is given in seconds and cut to whole milliseconds: 0.25 becomes 250. Polling
    // does not begin until start is called.
    m_timer.setInterval(int(pollInterval * 1000));
    connect(&m_timer, &QTimer::timeout, this, &RemoteControlResponder::drain);
}

RemoteControlResponder::~RemoteControlResponder() = default;

void RemoteControlResponder::start() {
    // Syncing first lets a setting changed outside the application count. With the surface
    // switched off, neither the timer nor the heartbeat is started.
    m_defaults.sync();
    if (!RemoteControlConfig::isEnabled(m_defaults.settings()))
        return;
    // A repeated start keeps the existing heartbeat and only restarts the timer's interval.
    if (!m_heartbeat) {
        m_heartbeat = std::make_unique<RemoteControlHeartbeat>(m_folder);
        m_heartbeat->start();
    }
    m_timer.start();
}

void RemoteControlResponder::stop() {
    m_timer.stop();
    // Dropping the heartbeat lets a later start create a new one; start skips that step while one
    // exists.
    m_heartbeat.reset();
}

// The settings are read again for every request, so that a change made outside the
// application counts from the next one.
std::optional<QString>
RemoteControlResponder::rejection(const RemoteControlRequest& request) const {
    // The sync must come before both settings are read, or the decision could rest on old values.
    // An empty return means that the request is accepted.
    m_defaults.sync();
    const QSettings& settings = m_defaults.settings();
    return RemoteControlProtocol::decide(
               request, RemoteControlConfig::secret(QProcessEnvironment::systemEnvironment()),
               RemoteControlConfig::isEnabled(settings),
               RemoteControlConfig::isInputEnabled(settings))
        .rejection;
}

void RemoteControlResponder::drain() {
    // The channel does the file work; this class supplies the two file name rules, the judgement
    // and the execution.
    FileChannel::serve<RemoteControlRequest, RemoteControlResult>(
        m_folder, RemoteControlProtocol::isRequestFileName, RemoteControlProtocol::resultFileName,
        [this](const RemoteControlRequest& request) { return rejection(request); },
        [this](const RemoteControlRequest& request) { return execute(request); });
}

RemoteControlResult RemoteControlResponder::execute(const RemoteControlRequest& request) {
    // These two commands are handled before the services are asked for, so they also work while no
    // model is attached.
    if (request.command == RemoteControlCommand::openLink)
        return openLink(request);
    if (request.command == RemoteControlCommand::bringForward)
        return bringForward();
    // Asked for again at every request, so a model attached since the last one is found and its
    // references are not kept between requests.
    const std::optional<Services> services = m_source->services();
    if (!services)
        return failure(QStringLiteral("app is not ready yet (no model attached)"));
    switch (request.command) {
    case RemoteControlCommand::state:
        return stateResult(request.id, *services);
    case RemoteControlCommand::openSession:
        return openSessionFor(services->requests, request);
    case RemoteControlCommand::reading:
        return setReading(services->requests, request);
    case RemoteControlCommand::type:
        return typeIntoTerminal(services->viewingAsking, request);
    // Both were answered above and are listed only to make the switch cover them. A value outside
    // the listed commands also ends at the failure below.
    case RemoteControlCommand::openLink:
    case RemoteControlCommand::bringForward:
        break;
    }
    return failure(QStringLiteral("unknown command"));
}

// Sets the id itself, unlike the other answers built here, and works from the services alone, so
// it can be called without a responder.
RemoteControlResult RemoteControlResponder::stateResult(const QString& id,
                                                        const Services& services) {
    RemoteControlResult result = success();
    result.id = id;
    QList<RemoteControlSessionEntry> sessions;
    const RemoteControlRequests& remoteControl = services.requests;
    const QList<SessionRef> refs = remoteControl.remoteControlOrderedSessionRefs();
    sessions.reserve(refs.size());
    // The size is read before the entry is appended, so entries are numbered 0, 1, 2 and so on.
    // These are the positions that open-session accepts, as long as the list has not changed in
    // between.
    for (const SessionRef& ref : refs)
        sessions.append({sessions.size(), remoteControl.remoteControlTitle(ref), ref.sessionName,
                         json::uuidText(ref.serverId), ref.socketName});
    result.sessions = std::move(sessions);
    const auto active = services.viewing.activeTerminal();
    // The summary is empty in two cases: no active terminal, or an active one without reading
    // records. The branches below tell them apart.
    const auto summary =
        active ? services.readingViewRecords.readingSummary(*active) : std::nullopt;
    result.readingOn = remoteControl.remoteControlReadingState();
    result.selectedSession = remoteControl.remoteControlSelectedSessionTitle();
    // The reading state has a value exactly when a terminal is active, so it serves as the sign of
    // focus.
    const bool focused = result.readingOn.has_value();
    if (summary) {
        result.readingContent = summary->contentKind;
        result.readingMessageCount = summary->messageCount;
        result.readingTranscriptRecords = summary->transcriptRecords;
        result.readingStaleGood = summary->staleGood;
        result.readingRenderTick = summary->renderTick;
        result.readingHasRendered = summary->hasRendered;
        result.readingLastTickMs = summary->lastTickAt.toMSecsSinceEpoch();
    } else if (focused) {
        result.readingContent = QStringLiteral("none");
        result.readingRenderTick = 0;
    }
    return result;
}

} // namespace pelicarte
