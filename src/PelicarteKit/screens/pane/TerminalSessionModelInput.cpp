/*
 * Carries typed bytes to the terminal channel and tells the user when they cannot get there. Input
 * is written through m_writer, held while m_holdingKeysFor is set, or refused with a warning in
 * m_channelWarning. Refused keys warn once, tracked by m_warnedKeystrokeDropThisEpisode, which
 * endReattachLoop clears. The last method decides which terminal reply mode updates the current
 * attach may take.
 */
#include "PelicarteKit/screens/pane/TerminalSessionModel.h"

#include "PelicarteCore/ssh/SSHError.h"

namespace pelicarte {

namespace {

const QString writeFailedPrefix = QStringLiteral("Keystrokes aren't reaching the server: ");
const QString droppedWhileReconnectingMessage =
    QStringLiteral("Keystrokes aren't reaching the server \u2014 reconnecting\u2026");
const QString droppedWithoutConnectionMessage =
    QStringLiteral("Keystrokes aren't reaching the server \u2014 no live connection. Refresh or "
                   "reconnect this session to keep typing.");

// Rethrowing is the way to look inside an exception_ptr, and it must not be null; the one caller
// tests it first. SSHError is tried before std::exception so that its rawMessage() is used.
QString failureReason(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SSHError& failure) {
        return failure.rawMessage();
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

} // namespace

QString TerminalSessionModel::noLiveConnectionMessage() {
    return QStringLiteral("No live connection \u2014 start a session first.");
}

void TerminalSessionModel::writeToChannel(std::shared_ptr<SSHTerminalChannel> channel,
                                          QByteArray bytes, bool clearsWarning) {
    if (m_pumpWake)
        m_pumpWake->noteInput();
    // The write finishes later, so the callback holds the model by QPointer and does nothing once
    // it is destroyed.
    m_writer.enqueueSend(std::move(channel), std::move(bytes),
                         [model = QPointer(this), clearsWarning](std::exception_ptr error) {
                             if (!model)
                                 return;
                             if (error) {
                                 // Marks the drop as reported, so a later refused key does not
                                 // replace this specific reason with the general text.
                                 model->m_warnedKeystrokeDropThisEpisode = true;
                                 model->setChannelWarning(writeFailedPrefix + failureReason(error));
                             } else if (clearsWarning && model->m_channelWarning.get())
                                 model->m_channelWarning.set(std::nullopt);
                         });
}

// Holding is tested before the channel, so keys can be held even when no channel is passed in;
// send() asks for a channel first.
void TerminalSessionModel::writeUserInput(std::shared_ptr<SSHTerminalChannel> channel,
                                          QByteArray bytes) {
    if (m_holdingKeysFor)
        holdKeys(bytes);
    else if (channel)
        writeToChannel(std::move(channel), std::move(bytes), true);
    else
        warnKeystrokesDropped();
}

// A chunk is kept whole or refused whole, so no key sequence is cut in two. With 10 bytes of room
// left, a chunk of 10 fits and one of 11 is refused.
void TerminalSessionModel::holdKeys(const QByteArray& bytes) {
    // Keys typed while the pane reconnects on its own are refused, not sent whenever it is back.
    if (!m_autoReattachTask && m_heldKeys.size() + bytes.size() <= heldKeysLimit)
        m_heldKeys += bytes;
    else
        warnKeystrokesDropped();
}

void TerminalSessionModel::send(const QByteArray& bytes) {
    if (!m_channel) {
        setChannelWarning(noLiveConnectionMessage());
        return;
    }
    // Until tmux has drawn, the channel still reaches the login shell: text waits with the keys.
    if (m_holdingKeysFor)
        holdKeys(bytes);
    else
        writeToChannel(m_channel, bytes, true);
}

void TerminalSessionModel::sendUserText(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    if (!bytes.isEmpty())
        send(bytes);
}

void TerminalSessionModel::setChannelWarning(const QString& text) {
    if (m_channelWarning.get() != text)
        m_channelWarning.set(text);
}

void TerminalSessionModel::warnKeystrokesDropped() {
    // exchange sets the flag and returns its old value: the first drop gets past this line, later
    // ones return.
    if (std::exchange(m_warnedKeystrokeDropThisEpisode, true))
        return;
    setChannelWarning(m_autoReattachTask ? droppedWhileReconnectingMessage
                                         : droppedWithoutConnectionMessage);
}

// Keeps at most the first lastUserInputLimit bytes; nullopt erases the previous chunk. The tick
// rises on each call, so typing the same chunk twice still shows as a change.
void TerminalSessionModel::recordUserTyped(const std::optional<QByteArray>& chunk) {
    m_lastUserInputChunk =
        chunk ? std::optional<QByteArray>(chunk->left(lastUserInputLimit)) : std::nullopt;
    m_userTypedTick.set(m_userTypedTick.get() + 1);
    recordRemoteControlTyped();
}

void TerminalSessionModel::recordRemoteControlTyped() {
    if (services() && hasSessionIdentity())
        m_dependencies.neighbours.get().noteUserTyped(
            {*m_liveTitleServerId, *m_liveTitleSessionName, m_liveTitleSocketName});
}

void TerminalSessionModel::acceptTerminalReplyAuthority(
    const TerminalPaneSampleAuthority& authority) {
    if (!m_terminalReplyIdentity || !m_terminalReplyAuthorityEpochCutoff)
        return;
    const TerminalChannelIdentity& identity = *m_terminalReplyIdentity;
    const ReplyAuthorityCutoff cutoff = *m_terminalReplyAuthorityEpochCutoff;
    // Both the identity and the cutoff must belong to the current attach, so a sample that arrives
    // after a newer attach has begun changes nothing.
    if (cutoff.generation != identity.generation ||
        cutoff.generation != m_attachGate.currentGeneration())
        return;
    if (authority.serverId != identity.serverId || authority.sessionName != identity.sessionName ||
        authority.socketName != identity.socketName)
        return;
    // Epochs must rise strictly. With a cutoff of 7 and nothing accepted yet, 7 is refused and 8
    // is taken; after that a second 8 is refused and 9 is taken.
    if (authority.epoch <= cutoff.epoch ||
        authority.epoch <= m_lastAcceptedTerminalReplyAuthorityEpoch.value_or(cutoff.epoch))
        return;
    m_terminalReplyMode = authority.mode;
    m_lastAcceptedTerminalReplyAuthorityEpoch = authority.epoch;
    m_channelHandle->updateMode(authority.mode, identity);
}

} // namespace pelicarte
