#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <optional>

namespace pelicarte::testing {

// A local stand-in for the live-debug relay on 127.0.0.1, plain (ws) or with a test certificate
// (wss). It records each device connection's upgrade (path, query items in order, headers), the
// frames it receives and the close code it ends with, and sends scripted frames or drops links.
class FakeLiveDebugRelay : public QObject {
    Q_OBJECT
public:
    struct Frame {
        bool isBinary = false;
        QByteArray bytes;
    };
    struct Connection {
        QPointer<QWebSocket> socket;
        QString path;
        QList<QPair<QString, QString>> query;
        QList<QPair<QByteArray, QByteArray>> headers;
        QList<Frame> frames;
        // Set once the link ends: the code the device closed with (1006 when it was dropped).
        std::optional<int> closeCode;

        std::optional<QByteArray> header(const QByteArray& name) const;
        QString queryValue(const QString& name) const;
    };

    // Plain WebSocket.
    explicit FakeLiveDebugRelay(QObject* parent = nullptr);
    // Secure WebSocket with this certificate and key.
    FakeLiveDebugRelay(const QSslCertificate& certificate, const QSslKey& key,
                       QObject* parent = nullptr);
    ~FakeLiveDebugRelay() override;

    // The device endpoint, "/api/live-debug/device", with the right scheme.
    QUrl url() const;
    const QList<Connection>& connections() const { return m_connections; }
    Connection& last() { return m_connections.last(); }

    void sendText(const QByteArray& text);
    void sendBinary(const QByteArray& bytes);
    // Ends the latest link without a close frame.
    void drop();

signals:
    void frameReceived();
    void connectionClosed();

private:
    void listen();
    void accept();

    QWebSocketServer m_server;
    bool m_secure = false;
    QList<Connection> m_connections;
};

} // namespace pelicarte::testing
