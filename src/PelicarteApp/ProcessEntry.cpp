#include "PelicarteApp/ProcessEntry.h"

#include "PelicarteApp/FastTooltipStyle.h"
#include "PelicarteApp/PelicarteApplication.h"
#include "PelicarteApp/QuitSignalPipe.h"
#include "PelicarteApp/StandardAppModels.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/diagnostics/CrashReporter.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/model/BundleInfo.h"
#include "PelicarteCore/services/InstanceRegistry.h"
#include "PelicarteCore/services/InstanceRegistryError.h"
#include "PelicarteCore/services/RemoteControlCLI.h"
#include "PelicarteCore/services/VersionCLI.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include <algorithm>
#include <cstdio>

#include <sys/stat.h>

namespace pelicarte::ProcessEntry {

namespace {

QString executablePath(const QStringList& arguments) {
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!self.isEmpty())
        return self;
    return arguments.isEmpty() ? QStringLiteral("unknown") : arguments.first();
}

std::optional<QDateTime> modificationTime(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return info.lastModified();
}

QStringList argumentList(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void writeToStandardError(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// Ownership cannot even be checked (the registry folder is unusable): nothing may start.
// The registry's own error reads as its reason; anything else it meets is reported the same way.
int refuseUncheckedLaunch(const char* reason) {
    InstanceRegistryError(QString::fromUtf8(reason)).report();
    return 1;
}

int refuseLaunch() {
    DiagnosticLog::shared().record(DiagnosticLog::Level::error, QStringLiteral("lifecycle"),
                                   QString::fromLatin1(refusalLogLine));
    writeToStandardError(QByteArray(refusalMessage));
    return 1;
}

// Whether the copy runs the very file this process runs: a program installed or built over it
// since is another file, even at the same path.
bool runsThisProgram(const RunningAppRef& running) {
    struct stat ours {};
    struct stat theirs {};
    const QByteArray theirPath = QStringLiteral("/proc/%1/exe").arg(running.pid).toLocal8Bit();
    return ::stat("/proc/self/exe", &ours) == 0 && ::stat(theirPath.constData(), &theirs) == 0 &&
           ours.st_dev == theirs.st_dev && ours.st_ino == theirs.st_ino;
}

int refuseHandOver(const RemoteControlResult& answer) {
    const QString reason = answer.error.value_or(QStringLiteral("no reason given"));
    DiagnosticLog::shared().record(DiagnosticLog::Level::error, QStringLiteral("lifecycle"),
                                   QStringLiteral("the running copy refused the start: ") + reason);
    writeToStandardError(
        QStringLiteral("Pelicarte is already running and refused to come forward (%1).\n")
            .arg(reason)
            .toUtf8());
    return 1;
}

// A second start goes to the copy already running, before this one could take over and ask it to
// quit: a link the desktop passes is handed over, and a plain start of the same program brings
// that copy's main window forward. A refusal is the live copy's answer: this start says why and
// ends. With none running, another program running (an older build under a newer one) or a copy
// that does not answer (no fresh heartbeat, no answer in time), this copy starts as usual and
// takes over.
std::optional<int> handOver(const QStringList& arguments, const InstanceRegistry& registry) {
    const QList<RunningAppRef> running = registry.runningApplications();
    if (running.isEmpty())
        return std::nullopt;
    if (const auto link = RemoteControlCLI::linkArgument(arguments))
        return RemoteControlCLI::handOff(*link);
    if (!std::all_of(running.cbegin(), running.cend(), runsThisProgram) ||
        !RemoteControlCLI::heartbeatIsFresh())
        return std::nullopt;
    const auto answer = RemoteControlCLI::bringForward();
    if (!answer)
        return std::nullopt;
    return answer->ok ? 0 : refuseHandOver(*answer);
}

// The icon theme's, as an installed copy has it; else the built-in one.
QIcon applicationIcon() {
    QIcon builtIn;
    for (const int size : {16, 32, 48, 64, 128, 256})
        builtIn.addFile(QStringLiteral(":/pelicarte/icons/%1x%1/%2.png")
                            .arg(size)
                            .arg(QString::fromLatin1(InstanceRegistry::applicationId)));
    return QIcon::fromTheme(QString::fromLatin1(InstanceRegistry::applicationId), builtIn);
}

int runApplication(int argc, char** argv, std::shared_ptr<const ShellFeatures> features) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Pelicarte"));
    QApplication::setApplicationName(QStringLiteral("Pelicarte"));
    QApplication::setDesktopFileName(QString::fromLatin1(InstanceRegistry::applicationId));
    QApplication::setWindowIcon(applicationIcon());
    QApplication::setStyle(new FastTooltipStyle);
    PelicarteApplication app(std::move(features), std::make_shared<StandardAppModels>());
    const QuitSignalPipe quitSignals;
    QObject::connect(&quitSignals, &QuitSignalPipe::quitRequested, &app,
                     &PelicarteApplication::quit);
    const int status = app.run();
    // Background work still running ends here, while the windows and the model it serves are
    // there: a task left suspended at exit never frees its frame.
    TaskHandle::stopAll(std::chrono::seconds(2));
    return status;
}

} // namespace

int main(int argc, char** argv, std::shared_ptr<const ShellFeatures> features) {
    const QStringList arguments = argumentList(argc, argv);
    if (const auto status = handleVersionRequest(arguments))
        return *status;
    if (const auto status = features->runSelfScreenshotClient(arguments))
        return *status;
    if (const auto status = features->runRemoteControlClient(arguments))
        return *status;
    prepareCrashDiagnostics();
    std::optional<InstanceRegistry> registry;
    RunningAppRef ours;
    SingleInstance::OwnershipResult ownership;
    try {
        registry.emplace();
        if (const auto status = handOver(arguments, *registry))
            return *status;
        ours = registry->registerCurrentProcess();
        ownership = SingleInstance::acquireOwnership(ours, SingleInstance::Timing::launch,
                                                     registry->operations());
    } catch (const std::exception& error) {
        return refuseUncheckedLaunch(error.what());
    }
    if (!ownership.ownsSingleInstanceRole())
        return refuseLaunch();
    return runApplication(argc, argv, std::move(features));
}

std::optional<int> handleVersionRequest(const QStringList& arguments) {
    if (!VersionCLI::wantsVersion(arguments))
        return std::nullopt;
    const QString path = executablePath(arguments);
    const QString text =
        VersionCLI::report(BundleInfo::shortVersion(), BundleInfo::buildNumber(), path,
                           modificationTime(path), VersionCLI::defaultDateFormatter());
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return 0;
}

void prepareCrashDiagnostics() {
    const QString version = BundleInfo::shortVersion();
    DiagnosticLog& log = DiagnosticLog::shared();
    log.record(DiagnosticLog::Level::info, QStringLiteral("lifecycle"),
               QStringLiteral("launch v") + (version.isEmpty() ? QStringLiteral("?") : version));
    CrashReporter::install(log.currentLogFileURL());
}

} // namespace pelicarte::ProcessEntry
