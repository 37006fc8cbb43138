#pragma once

#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace pelicarte::testing {

// A TCP relay on 127.0.0.1 in front of a server. Freezing it stops forwarding in both
// directions while every connection stays open: to both ends the link goes silent, as a dropped
// network path does. Runs on the thread that made it, so that thread's event loop must run.
class FreezableTcpRelay {
public:
    FreezableTcpRelay(QString targetHost, int targetPort);
    ~FreezableTcpRelay();
    FreezableTcpRelay(const FreezableTcpRelay&) = delete;
    FreezableTcpRelay& operator=(const FreezableTcpRelay&) = delete;

    int port() const;
    void freeze();

private:
    struct Pair {
        std::unique_ptr<QTcpSocket> client;
        std::unique_ptr<QTcpSocket> upstream;
    };

    void accept();
    void forward(QTcpSocket& from, QTcpSocket& to);

    const QString m_targetHost;
    const int m_targetPort;
    QTcpServer m_server;
    QList<std::shared_ptr<Pair>> m_pairs;
    bool m_frozen = false;
};

} // namespace pelicarte::testing
