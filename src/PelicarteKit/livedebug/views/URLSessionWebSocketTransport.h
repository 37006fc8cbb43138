#pragma once

#include "PelicarteKit/livedebug/views/LiveDebugTransport.h"

#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>

class QTimer;
class QWebSocket;

namespace pelicarte {

// The live-debug transport over one QWebSocket opened from a prepared upgrade request (URL,
// headers, TLS configuration, and the handshake limit as its transfer timeout). The epoch
// advances on connect, close and the close report; every socket event remembers the epoch it was
// armed in and is dropped once that has moved on, so an old connection never reaches the owner.
class URLSessionWebSocketTransport final : public QObject, public LiveDebugTransport {
    Q_OBJECT

public:
    explicit URLSessionWebSocketTransport(QNetworkRequest request, QObject* parent = nullptr);
    ~URLSessionWebSocketTransport() override;

    void connect(DataHandler onData, CloseHandler onClose) override;
    void send(const QByteArray& bytes) override;
    void close() override;

    const QNetworkRequest& request() const { return m_request; }

private:
    void armSocket(QWebSocket& socket, qint64 epoch);
    void deliver(qint64 epoch, const QByteArray& bytes);
    void flushQueued();
    void reportClose();
    // Leaves the socket with the given close: a close code, or an abort when the code is none.
    void releaseSocket(bool goingAway);

    QNetworkRequest m_request;
    QPointer<QWebSocket> m_socket;
    QTimer* m_handshakeTimer = nullptr;
    DataHandler m_onData;
    CloseHandler m_onClose;
    // Sends made while the handshake runs, sent in order once it completes.
    QList<QByteArray> m_queued;
    bool m_closed = false;
    qint64 m_epoch = 0;
};

} // namespace pelicarte
