/*
 * Hands out a byte array front to back through QIODevice, with m_position as a cursor that only
 * moves forward.
 */
#include "PelicarteCore/dispatch/OneShotRequestBody.h"

#include <algorithm>
#include <cstring>

namespace pelicarte {

OneShotRequestBody::OneShotRequestBody(QByteArray data, QObject* parent)
    : QIODevice(parent), m_data(std::move(data)) {
    open(QIODevice::ReadOnly);
}

qint64 OneShotRequestBody::bytesAvailable() const {
    // The base class adds bytes that QIODevice has already pulled into its own buffer but not yet
    // delivered.
    return m_data.size() - m_position + QIODevice::bytesAvailable();
}

qint64 OneShotRequestBody::readData(char* data, qint64 maxSize) {
    const qint64 count = std::min(maxSize, qint64(m_data.size()) - m_position);
    // For a sequential device -1 signals the end of the data, while 0 means nothing was read this
    // time, as with a maxSize of 0 while bytes remain.
    if (count <= 0)
        return m_data.isEmpty() || m_position >= m_data.size() ? -1 : 0;
    std::memcpy(data, m_data.constData() + m_position, size_t(count));
    m_position += count;
    return count;
}

} // namespace pelicarte
