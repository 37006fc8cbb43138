#include "PelicarteCore/ssh/CommandShell.h"

#include "PelicarteCore/ssh/SSHScripts.h"

#include <QRandomGenerator>

#include <array>

namespace pelicarte {

namespace {

// Between single quotes for sh: each quote closes them, comes escaped and opens them again.
QByteArray singleQuoted(const QByteArray& text) {
    QByteArray quoted = text;
    return '\'' + quoted.replace('\'', "'\\''") + '\'';
}

// The text of a script sent Base64-encoded to sh, when it decodes strictly and to no NUL, which
// a shell variable cannot hold.
std::optional<QByteArray> transportedScript(const QString& command) {
    static const QString head = QStringLiteral("echo '");
    static const QString tail = QStringLiteral("' | base64 -d | sh");
    if (!command.startsWith(head) || !command.endsWith(tail) ||
        command.size() < head.size() + tail.size())
        return std::nullopt;
    const QString encoded = command.mid(head.size(), command.size() - head.size() - tail.size());
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.contains('\0') || decoded.decoded.isEmpty())
        return std::nullopt;
    return decoded.decoded;
}

// Sixteen bytes of the system's random generator, as hex digits after a name.
QByteArray freshMarker() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return "pl-end-" +
           QByteArray(reinterpret_cast<const char*>(words.data()), sizeof words).toHex();
}

QByteArray startText(const QByteArray& marker) {
    static const QByteArray shell(sshscripts::commandShell.data(),
                                  static_cast<qsizetype>(sshscripts::commandShell.size()));
    return "pl_marker=" + marker + '\n' + shell;
}

} // namespace

CommandShell::CommandShell(std::shared_ptr<CommandShellLink> link)
    : m_link(std::move(link)), m_marker(freshMarker()) {}

CommandShell::~CommandShell() {
    end();
}

QCoro::Task<std::shared_ptr<CommandShell>>
CommandShell::start(std::shared_ptr<CommandShellLink> link, CancellationToken cancellation) {
    auto shell = std::make_shared<CommandShell>(link);
    auto starting =
        shell->guarded(startText(shell->m_marker), std::nullopt, nullptr, std::move(cancellation));
    try {
        co_await std::move(starting);
        co_return shell;
    } catch (const Gone&) {
    }
    // A link that ended before it took anything says why, when it can; one that ends without a
    // word closed under the command, as it would have a moment later.
    for (bool ended = false; !ended;) {
        auto reading = link->read(shell->m_marker);
        ended = (co_await std::move(reading)).ended;
    }
    throw SSHConnection::closedUnderTheCommand();
}

QByteArray CommandShell::commandLine(const QString& command) {
    const std::optional<QByteArray> script = transportedScript(command);
    return "pl_run " + singleQuoted(script.value_or(command.toUtf8())) + '\n';
}

QCoro::Task<int> CommandShell::run(QString command, std::optional<qint64> maxOutputBytes,
                                   SSHConnection::OutputPieces take,
                                   CancellationToken cancellation) {
    return guarded(commandLine(command), maxOutputBytes, std::move(take), std::move(cancellation));
}

void CommandShell::end() {
    if (!m_ended.exchange(true))
        m_link->end();
}

// The cancellation ends the link only while this command runs: the shell may serve another one
// once it has ended.
QCoro::Task<int> CommandShell::guarded(QByteArray line, std::optional<qint64> maxOutputBytes,
                                       SSHConnection::OutputPieces take,
                                       CancellationToken cancellation) {
    const auto running = std::make_shared<std::atomic<bool>>(true);
    cancellation.onCancel([running, link = std::weak_ptr(m_link)] {
        if (const auto live = link.lock(); live && running->load())
            live->end();
    });
    std::exception_ptr failure;
    try {
        if (m_ended || cancellation.isCancelled())
            throw Gone();
        auto writing = m_link->write(std::move(line));
        if (!co_await std::move(writing))
            throw Gone();
        auto replying = reply(maxOutputBytes, take, cancellation);
        const int status = co_await std::move(replying);
        running->store(false);
        co_return status;
    } catch (...) {
        failure = std::current_exception();
    }
    running->store(false);
    end();
    if (cancellation.isCancelled())
        throw CancellationError();
    std::rethrow_exception(failure);
}

// Hands on the output as it comes, holding back only bytes that may begin the marker, up to the
// marker's line.
QCoro::Task<int> CommandShell::reply(std::optional<qint64> maxOutputBytes,
                                     const SSHConnection::OutputPieces& take,
                                     const CancellationToken& cancellation) {
    QByteArray held;
    qint64 handed = 0;
    for (;;) {
        cancellation.throwIfCancelled();
        auto reading = m_link->read(m_marker);
        CommandShellLink::Read step = co_await std::move(reading);
        held += step.bytes;
        const qsizetype marked = held.indexOf(m_marker);
        const qsizetype output = marked >= 0 ? marked : held.size() - markerStartAtEnd(held);
        if (maxOutputBytes && handed + output > *maxOutputBytes)
            throw SSHConnection::outputCeilingExceeded(*maxOutputBytes);
        if (output > 0) {
            if (take)
                take(held.left(output));
            handed += output;
            held.remove(0, output);
        }
        const qsizetype lineEnd = marked >= 0 ? held.indexOf('\n') : -1;
        if (lineEnd >= 0)
            co_return held.mid(m_marker.size() + 1, lineEnd - m_marker.size() - 1).toInt();
        if (step.ended)
            throw SSHConnection::closedUnderTheCommand();
    }
}

qsizetype CommandShell::markerStartAtEnd(const QByteArray& held) const {
    for (qsizetype length = std::min(held.size(), m_marker.size() - 1); length > 0; --length)
        if (held.endsWith(QByteArrayView(m_marker).first(length)))
            return length;
    return 0;
}

} // namespace pelicarte
