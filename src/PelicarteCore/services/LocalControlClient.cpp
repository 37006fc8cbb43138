/*
 * Reads command-line options and prints lines for the clients of the local file channels. Option
 * lookups start at index 1 to skip the program path, and the first occurrence of a flag wins.
 */
#include "PelicarteCore/services/LocalControlClient.h"

#include <QRegularExpression>
#include <QUuid>

#include <cstdio>

namespace pelicarte::LocalControlClient {

namespace localcontrolclient {

void printLine(std::FILE* stream, const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    // The line and its line feed go out in one write and are flushed at once, so a reader on a
    // pipe need not wait for the buffer to fill.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace localcontrolclient

using namespace localcontrolclient;

bool contains(const QStringList& arguments, const QString& flag) {
    return arguments.indexOf(flag, 1) >= 0;
}

std::optional<RawValue> rawValue(const QStringList& arguments, const QString& flag) {
    // Including the "=" keeps "--port" from matching "--portable=1".
    const QString assigned = flag + u'=';
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].startsWith(assigned))
            return RawValue{false, arguments[i].mid(assigned.size())};
        if (arguments[i] == flag)
            return RawValue{true, i + 1 < arguments.size() ? std::optional(arguments[i + 1])
                                                           : std::nullopt};
    }
    return std::nullopt;
}

std::optional<QString> valueOf(const QStringList& arguments, const QString& flag) {
    const auto raw = rawValue(arguments, flag);
    // Only the bare form refuses a leading "-", as that is probably the next option: "--port -5"
    // gives nothing, "--port=-5" gives "-5".
    if (!raw || (raw->bare && raw->value && raw->value->startsWith(u'-')))
        return std::nullopt;
    return raw->value;
}

std::optional<qint64> wholeNumber(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    // The pattern limits the form but not the size; ok turns false on overflow, so
    // 9223372036854775808 gives nothing.
    bool ok = false;
    const qint64 number = (text.startsWith(u'+') ? text.mid(1) : text).toLongLong(&ok, 10);
    return ok ? std::optional(number) : std::nullopt;
}

QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void printAnswer(const QString& line) {
    printLine(stdout, line);
}

void printDiagnostic(const QString& line) {
    printLine(stderr, line);
}

QString noResponseText() {
    return QStringLiteral("no running Pelicarte responded within %1s")
        .arg(std::chrono::duration_cast<std::chrono::seconds>(timeLimit).count());
}

} // namespace pelicarte::LocalControlClient
