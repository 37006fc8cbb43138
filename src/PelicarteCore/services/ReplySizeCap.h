#pragma once

#include <QtGlobal>

#include <memory>

class QNetworkReply;

namespace pelicarte {

// Aborts a network reply as soon as it announces or has delivered more than `limit` bytes, so a
// peer cannot make the program hold an unbounded body; exceeded() tells afterwards whether it did.
class ReplySizeCap {
public:
    ReplySizeCap(QNetworkReply* reply, qint64 limit);

    bool exceeded() const { return *m_exceeded; }

private:
    std::shared_ptr<bool> m_exceeded = std::make_shared<bool>(false);
};

} // namespace pelicarte
