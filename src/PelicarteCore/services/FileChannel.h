#pragma once

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/json/JsonWriter.h"
#include "PelicarteCore/services/FileExchangeFolder.h"

#include <chrono>
#include <functional>
#include <optional>

// The request-and-result exchange that both local file channels run over a FileExchangeFolder:
// messages are compact JSON with sorted keys, a request that does not decode is deleted without
// an answer, a result that does not decode yet is read again at the next poll.
namespace pelicarte::FileChannel {

// "<prefix><id>.json", and whether a name has that form.
inline QString fileName(const char* prefix, const QString& id) {
    return QLatin1String(prefix) + id + QStringLiteral(".json");
}
inline bool isFileName(const char* prefix, const QString& name) {
    return name.startsWith(QLatin1String(prefix)) && name.endsWith(QStringLiteral(".json"));
}

template <typename Message> QByteArray encode(const Message& message) {
    if constexpr (requires(JsonWriter & writer) { message.writeJson(writer); }) {
        JsonWriter writer(JsonWriter::Form::compact);
        message.writeJson(writer);
        return writer.bytes();
    } else {
        return json::compactBytes(message.toJson());
    }
}

template <typename Message> Message decode(const QByteArray& bytes) {
    return Message::fromJson(json::object(json::parse(bytes), u"message"));
}

template <typename Message> bool decodes(const QByteArray& bytes) {
    try {
        decode<Message>(bytes);
        return true;
    } catch (const json::DecodeError&) {
        return false;
    }
}

// Why an id cannot name its result file (it may not climb out of the folder or be cut short by
// a NUL, and the name must fit the file system), or nothing when it can.
inline std::optional<QString> idProblem(const QString& id,
                                        QString (*resultFileName)(const QString&)) {
    if (id.contains(QStringLiteral("..")))
        return QStringLiteral("it holds \"..\"");
    return FileExchangeFolder::nameProblem(resultFileName(id));
}

// A request that rejection refuses is answered with ok false and the reason as its error; any
// other gets what carryOut makes of it. Either result carries the request's id. A request whose
// id cannot name a result file is neither carried out nor answered, and the refusal is logged.
template <typename Request, typename Result>
void serve(const FileExchangeFolder& folder, bool (*isRequestFileName)(const QString&),
           QString (*resultFileName)(const QString&),
           const std::function<std::optional<QString>(const Request&)>& rejection,
           const std::function<Result(const Request&)>& carryOut) {
    folder.serve(isRequestFileName,
                 [&](const QString& requestName,
                     const QByteArray& bytes) -> std::optional<std::pair<QString, QByteArray>> {
                     Request request;
                     try {
                         request = decode<Request>(bytes);
                     } catch (const json::DecodeError&) {
                         return std::nullopt;
                     }
                     if (const auto problem = idProblem(request.id, resultFileName)) {
                         DiagnosticLog::shared().warning(
                             QStringLiteral("local-control"),
                             QStringLiteral("refused %1 in %2: its id cannot name a result file "
                                            "(%3)")
                                 .arg(requestName, folder.path(), *problem));
                         return std::nullopt;
                     }
                     Result result;
                     if (const auto reason = rejection(request))
                         result.error = reason;
                     else
                         result = carryOut(request);
                     result.id = request.id;
                     return std::pair(resultFileName(request.id), encode(result));
                 });
}

template <typename Result, typename Request>
std::optional<Result> send(const FileExchangeFolder& folder, const Request& request,
                           const QString& requestFileName, const QString& resultFileName,
                           std::chrono::milliseconds timeLimit,
                           std::chrono::milliseconds pollInterval) {
    const auto bytes = folder.exchange(requestFileName, encode(request), resultFileName,
                                       decodes<Result>, timeLimit, pollInterval);
    return bytes ? std::optional(decode<Result>(*bytes)) : std::nullopt;
}

} // namespace pelicarte::FileChannel
