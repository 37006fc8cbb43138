#include "support/FreezableTcpRelay.h"

#include <QHostAddress>

#include <stdexcept>

namespace pelicarte::testing {

FreezableTcpRelay::FreezableTcpRelay(QString targetHost, int targetPort)
    : m_targetHost(std::move(targetHost)), m_targetPort(targetPort) {
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the relay could not listen");
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
}

FreezableTcpRelay::~FreezableTcpRelay() {
    m_server.close();
    for (const auto& pair : m_pairs) {
        pair->client->disconnect();
        pair->upstream->disconnect();
        pair->client->abort();
        pair->upstream->abort();
    }
}

int FreezableTcpRelay::port() const {
    return m_server.serverPort();
}

void FreezableTcpRelay::freeze() {
    m_frozen = true;
}

void FreezableTcpRelay::accept() {
    while (QTcpSocket* accepted = m_server.nextPendingConnection()) {
        auto pair = std::make_shared<Pair>();
        accepted->setParent(nullptr);
        pair->client.reset(accepted);
        pair->upstream = std::make_unique<QTcpSocket>();
        QTcpSocket& client = *pair->client;
        QTcpSocket& upstream = *pair->upstream;
        QObject::connect(&client, &QTcpSocket::readyRead,
                         [this, &client, &upstream] { forward(client, upstream); });
        QObject::connect(&upstream, &QTcpSocket::readyRead,
                         [this, &client, &upstream] { forward(upstream, client); });
        QObject::connect(&upstream, &QTcpSocket::connected,
                         [this, &client, &upstream] { forward(client, upstream); });
        QObject::connect(&client, &QTcpSocket::disconnected, [&upstream] {
            if (!upstream.bytesToWrite())
                upstream.disconnectFromHost();
        });
        QObject::connect(&upstream, &QTcpSocket::disconnected,
                         [&client] { client.disconnectFromHost(); });
        upstream.connectToHost(m_targetHost, quint16(m_targetPort));
        m_pairs.append(pair);
    }
}

void FreezableTcpRelay::forward(QTcpSocket& from, QTcpSocket& to) {
    // Frozen bytes stay unread in the kernel, so neither end sees them or an error.
    if (m_frozen || to.state() != QAbstractSocket::ConnectedState)
        return;
    to.write(from.readAll());
}

} // namespace pelicarte::testing
