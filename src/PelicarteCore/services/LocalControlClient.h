#pragma once

#include "PelicarteCore/persistence/FileError.h"
#include "PelicarteCore/services/FileExchangeFolder.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

// What the two command-line clients of the local file channels share: reading their options
// from the process's arguments (the program path first), one exchange with the running
// application, and their output lines.
namespace pelicarte::LocalControlClient {

inline constexpr std::chrono::seconds timeLimit{15};
inline constexpr std::chrono::milliseconds pollInterval{200};

// Whether an argument after the program path is exactly the flag.
bool contains(const QStringList& arguments, const QString& flag);

// The option's raw value at its first occurrence: the rest after "flag=", or in the bare form
// the next argument, whatever it is (none when the flag is last); nothing without the flag.
struct RawValue {
    bool bare = false;
    std::optional<QString> value;
};
std::optional<RawValue> rawValue(const QStringList& arguments, const QString& flag);

// The option's value: "flag=value", or the next argument unless it begins with "-".
std::optional<QString> valueOf(const QStringList& arguments, const QString& flag);

// An optional "+" or "-" and decimal digits within the signed 64-bit range; nothing otherwise.
std::optional<qint64> wholeNumber(const QString& text);

// A new request id: a random UUID in upper-case hexadecimal.
QString newId();

// One line to standard output or standard error, each ending with a line feed.
void printAnswer(const QString& line);
void printDiagnostic(const QString& line);

enum class Failure { ioError, noResponse };

// Opens the channel's folder, writes the request the id names and waits for its result. A
// folder that cannot be opened or a request that cannot be written is reported on standard
// error after "<channel>: "; a time-out is left to the caller to report.
template <typename Result, typename Request>
std::variant<Result, Failure>
submit(const QString& channel, FileExchangeFolder (*openFolder)(),
       const std::function<Request(const QString& id)>& makeRequest,
       std::optional<Result> (*send)(const FileExchangeFolder&, const Request&,
                                     std::chrono::milliseconds, std::chrono::milliseconds)) {
    std::optional<FileExchangeFolder> folder;
    try {
        folder.emplace(openFolder());
    } catch (const FileError& error) {
        printDiagnostic(channel + QStringLiteral(": cannot open request folder: ") +
                        QString::fromStdString(error.what()));
        return Failure::ioError;
    }
    const Request request = makeRequest(newId());
    try {
        if (auto result = send(*folder, request, timeLimit, pollInterval))
            return std::move(*result);
    } catch (const FileError& error) {
        printDiagnostic(channel + QStringLiteral(": cannot write request: ") +
                        QString::fromStdString(error.what()));
        return Failure::ioError;
    }
    return Failure::noResponse;
}

// "no running Pelicarte responded within 15s"
QString noResponseText();

} // namespace pelicarte::LocalControlClient
