#include "PelicarteCore/services/SelfScreenshotCLI.h"

#include "PelicarteCore/persistence/AppPaths.h"
#include "PelicarteCore/services/LocalControlClient.h"
#include "PelicarteCore/services/SelfScreenshotConfig.h"
#include "PelicarteCore/services/SelfScreenshotProtocol.h"

#include <QDir>
#include <QProcessEnvironment>

#include <cstdlib>

namespace pelicarte::SelfScreenshotCLI {

namespace selfscreenshotcli {

using namespace LocalControlClient;

const QString channel = QStringLiteral("self-screenshot");

std::optional<QString> outputPath(const QStringList& arguments,
                                  const std::function<QString()>& defaultPath) {
    const auto raw = rawValue(arguments, QString::fromLatin1(flag));
    if (!raw)
        return std::nullopt;
    const bool usable =
        raw->value && !raw->value->isEmpty() && !(raw->bare && raw->value->startsWith(u'-'));
    return usable ? *raw->value : defaultPath();
}

// Nothing without the option; otherwise the number, or the raw text that is not one.
std::optional<std::variant<qint64, InvalidIndex>> windowIndex(const QStringList& arguments) {
    const auto raw = rawValue(arguments, QString::fromLatin1(windowIndexFlag));
    if (!raw)
        return std::nullopt;
    const QString text = raw->value.value_or(QString());
    if (const auto number = wholeNumber(text))
        return *number;
    return InvalidIndex{text};
}

SelfShotRequest listRequest() {
    SelfShotRequest request;
    request.listWindows = true;
    return request;
}

int reportList(const SelfShotResult& result) {
    if (!result.ok) {
        printDiagnostic(QStringLiteral("self-screenshot list failed: ") +
                        result.error.value_or(QStringLiteral("unknown")));
        return 1;
    }
    const QStringList windows = result.windows.value_or(QStringList());
    for (qsizetype i = 0; i < windows.size(); ++i)
        printAnswer(QStringLiteral("[%1] ").arg(i) +
                    SelfScreenshotProtocol::displayTitle(windows[i]));
    return 0;
}

int reportScreenshot(const SelfShotResult& result) {
    if (result.ok && result.outputPath) {
        printAnswer(*result.outputPath);
        return 0;
    }
    printDiagnostic(QStringLiteral("self-screenshot failed: ") +
                    result.error.value_or(QStringLiteral("unknown")));
    return 1;
}

int send(const SelfShotRequest& chosen) {
    const std::function<SelfShotRequest(const QString&)> makeRequest = [&](const QString& id) {
        SelfShotRequest request = chosen;
        request.id = id;
        request.secret = SelfScreenshotConfig::secret(QProcessEnvironment::systemEnvironment());
        return request;
    };
    const auto outcome = submit<SelfShotResult, SelfShotRequest>(
        channel, SelfScreenshotProtocol::folder, makeRequest, SelfScreenshotProtocol::send);
    if (const auto* result = std::get_if<SelfShotResult>(&outcome))
        return chosen.listWindows ? reportList(*result) : reportScreenshot(*result);
    if (std::get<Failure>(outcome) == Failure::ioError)
        return 1;
    printDiagnostic(channel + QStringLiteral(": ") + noResponseText());
    return 2;
}

} // namespace selfscreenshotcli

using namespace selfscreenshotcli;

Choice chooseMode(const QStringList& arguments, const std::function<QString()>& defaultPath) {
    if (contains(arguments, QString::fromLatin1(listWindowsFlag)))
        return listRequest();
    const auto path = outputPath(arguments, defaultPath);
    if (!path)
        return std::monostate();
    SelfShotRequest request;
    if (const auto index = windowIndex(arguments)) {
        if (const auto* invalid = std::get_if<InvalidIndex>(&*index))
            return *invalid;
        request.windowIndex = std::get<qint64>(*index);
    }
    request.outputPath = *path;
    request.fullWindow = contains(arguments, QString::fromLatin1(fullWindowFlag));
    request.windowTitle = valueOf(arguments, QString::fromLatin1(windowTitleFlag));
    if (!request.windowTitle)
        request.windowTitle = valueOf(arguments, QString::fromLatin1(windowTitleFlagAlt));
    return request;
}

QString defaultPath(const QString& folder, const QDateTime& now) {
    const QString stamp = now.toUTC().toString(Qt::ISODate).replace(u':', u'-');
    return folder + QStringLiteral("/pelicarte-self-") + stamp + QStringLiteral(".png");
}

QString temporaryFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir::cleanPath(runtime);
    return FileExchangeFolder(AppPaths::storeFile(QStringLiteral("tmp"))).path();
}

std::optional<int> run(const QStringList& arguments) {
    Choice choice;
    try {
        choice = chooseMode(arguments, [] {
            return defaultPath(temporaryFolder(), QDateTime::currentDateTimeUtc());
        });
    } catch (const FileError& error) {
        printDiagnostic(channel + QStringLiteral(": cannot open the temporary folder: ") +
                        QString::fromStdString(error.what()));
        return 1;
    }
    if (std::holds_alternative<std::monostate>(choice))
        return std::nullopt;
    if (const auto* invalid = std::get_if<InvalidIndex>(&choice)) {
        printDiagnostic(
            QStringLiteral("self-screenshot: --window-index needs a whole number "
                           "(got %1)")
                .arg(invalid->raw.isEmpty() ? QStringLiteral("(missing)") : invalid->raw));
        return 1;
    }
    return send(std::get<SelfShotRequest>(choice));
}

void runClientAndExitIfRequested(const QStringList& arguments) {
    if (const auto status = run(arguments))
        std::exit(*status);
}

} // namespace pelicarte::SelfScreenshotCLI
