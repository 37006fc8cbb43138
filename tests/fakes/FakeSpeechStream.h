#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <optional>

namespace pelicarte::testing {

// A local stand-in for the cloud speech service's streaming endpoint on 127.0.0.1: records each
// connection's upgrade request and every frame it receives, and sends what a test scripts
// (transcripts, "error", "closed", bad frames), drops connections with close codes or aborts
// them, or stays silent. It can stop and resume listening on its port to stage an outage.
class FakeSpeechStream : public QObject {
    Q_OBJECT
public:
    struct Frame {
        bool isBinary = false;
        QByteArray bytes;
    };
    struct Connection {
        QPointer<QWebSocket> socket;
        QString path;
        QList<QPair<QByteArray, QByteArray>> headers;
        QList<Frame> frames;

        std::optional<QByteArray> header(const QByteArray& name) const;
        QByteArray binaryBytes() const;
        int textFrames(const QByteArray& text) const;
    };

    explicit FakeSpeechStream(QObject* parent = nullptr);

    QUrl url() const;
    const QList<Connection>& connections() const { return connections_; }
    Connection& last() { return connections_.last(); }

    void sendText(const QByteArray& text);
    void sendBinary(const QByteArray& bytes);
    void sendTranscript(const QString& text, std::optional<bool> isFinal = {},
                        std::optional<bool> speechFinal = {});
    // Closes the latest connection with a close code, or drops it without one.
    void drop(QWebSocketProtocol::CloseCode code, const QString& reason = {});
    void abort();
    // Stops listening (new connections are refused) and listens again on the same port.
    void stopListening();
    void resumeListening();
    // Leaves new connections waiting for their upgrade answer, then answers them.
    void pauseAccepting() { server_.pauseAccepting(); }
    void resumeAccepting() { server_.resumeAccepting(); }

    // Sent in order on a connection when it receives {"type":"stop"}.
    QList<QByteArray> repliesToStop;

signals:
    void frameReceived();

private:
    void accept();

    QWebSocketServer server_;
    quint16 port_ = 0;
    QList<Connection> connections_;
};

} // namespace pelicarte::testing
