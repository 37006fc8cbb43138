#include "PelicarteKit/livedebug/views/URLSessionWebSocketTransport.h"

#include "PelicarteCore/services/LiveDebugFramePeek.h"

#include <QTimer>
#include <QWebSocket>

namespace pelicarte {

namespace {

// How long a socket closed with "going away" may wait for the relay's answer to its close.
constexpr int transportCloseGraceMs = 5000;

} // namespace

URLSessionWebSocketTransport::URLSessionWebSocketTransport(QNetworkRequest request, QObject* parent)
    : QObject(parent), m_request(std::move(request)) {}

URLSessionWebSocketTransport::~URLSessionWebSocketTransport() {
    if (m_socket) {
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
    }
}

void URLSessionWebSocketTransport::connect(DataHandler onData, CloseHandler onClose) {
    m_onData = std::move(onData);
    m_onClose = std::move(onClose);
    const qint64 epoch = ++m_epoch;
    auto* const socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    socket->setSslConfiguration(m_request.sslConfiguration());
    // A relay's message larger than any the session reads ends the link before it is held whole.
    socket->setMaxAllowedIncomingFrameSize(LiveDebugFramePeek::maxFrameBytes);
    socket->setMaxAllowedIncomingMessageSize(LiveDebugFramePeek::maxFrameBytes);
    armSocket(*socket, epoch);
    if (m_request.transferTimeout() > 0) {
        m_handshakeTimer = new QTimer(this);
        m_handshakeTimer->setSingleShot(true);
        QObject::connect(m_handshakeTimer, &QTimer::timeout, this, [this, epoch] {
            if (epoch == m_epoch)
                reportClose();
        });
        m_handshakeTimer->start(m_request.transferTimeout());
    }
    socket->open(m_request);
}

void URLSessionWebSocketTransport::armSocket(QWebSocket& socket, qint64 epoch) {
    QObject::connect(&socket, &QWebSocket::connected, this, [this, epoch] {
        if (epoch != m_epoch)
            return;
        if (m_handshakeTimer)
            m_handshakeTimer->stop();
        flushQueued();
    });
    QObject::connect(&socket, &QWebSocket::binaryMessageReceived, this,
                     [this, epoch](const QByteArray& bytes) { deliver(epoch, bytes); });
    QObject::connect(&socket, &QWebSocket::textMessageReceived, this,
                     [this, epoch](const QString& text) { deliver(epoch, text.toUtf8()); });
    const auto lost = [this, epoch] {
        if (epoch == m_epoch)
            reportClose();
    };
    QObject::connect(&socket, &QWebSocket::disconnected, this, lost);
    QObject::connect(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     lost);
}

void URLSessionWebSocketTransport::deliver(qint64 epoch, const QByteArray& bytes) {
    if (epoch != m_epoch || !m_onData)
        return;
    // The owner may close or let go of this transport from inside its handler.
    const DataHandler handler = m_onData;
    handler(bytes);
}

void URLSessionWebSocketTransport::send(const QByteArray& bytes) {
    if (!m_socket)
        return;
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        m_queued.append(bytes);
        return;
    }
    if (m_socket->sendBinaryMessage(bytes) == bytes.size())
        return;
    // A failed send counts as a lost connection, reported from a later turn like any error.
    QMetaObject::invokeMethod(
        this,
        [this, epoch = m_epoch] {
            if (epoch == m_epoch)
                reportClose();
        },
        Qt::QueuedConnection);
}

void URLSessionWebSocketTransport::flushQueued() {
    const QList<QByteArray> queued = std::exchange(m_queued, {});
    for (const QByteArray& bytes : queued)
        send(bytes);
}

void URLSessionWebSocketTransport::reportClose() {
    if (m_closed)
        return;
    m_closed = true;
    ++m_epoch;
    releaseSocket(false);
    if (m_onClose) {
        const CloseHandler handler = m_onClose;
        handler();
    }
}

void URLSessionWebSocketTransport::close() {
    m_closed = true;
    ++m_epoch;
    releaseSocket(true);
}

void URLSessionWebSocketTransport::releaseSocket(bool goingAway) {
    if (m_handshakeTimer)
        m_handshakeTimer->stop();
    m_queued.clear();
    QWebSocket* const socket = m_socket;
    m_socket = nullptr;
    if (!socket)
        return;
    QObject::disconnect(socket, nullptr, this, nullptr);
    if (!goingAway) {
        // An abnormal end is never sent as a code: the link is dropped.
        socket->abort();
        socket->deleteLater();
        return;
    }
    // The close frame needs the socket for a moment longer than this transport may live.
    socket->setParent(nullptr);
    QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(transportCloseGraceMs, socket, &QObject::deleteLater);
    socket->close(QWebSocketProtocol::CloseCodeGoingAway);
}

} // namespace pelicarte
