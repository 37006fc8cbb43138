#pragma once

#include <QByteArray>
#include <QIODevice>

namespace pelicarte {

// A request body that can be read once and never rewound. Qt re-sends a request whose connection
// closed before any reply came back, rewinding its body; a body that cannot be rewound turns that
// silent second send into a failed call, so a call reaches the server at most once.
class OneShotRequestBody final : public QIODevice {
public:
    explicit OneShotRequestBody(QByteArray data, QObject* parent = nullptr);

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray m_data;
    qint64 m_position = 0;
};

} // namespace pelicarte
