#include "PelicarteCore/ssh/HostKeyChangedError.h"

namespace pelicarte {

HostKeyChangedError::HostKeyChangedError(QString host, int port, QString expected, QString actual)
    : m_host(std::move(host)), m_port(port), m_expected(std::move(expected)),
      m_actual(std::move(actual)), m_what(description().toStdString()) {}

QString HostKeyChangedError::description() const {
    return QStringLiteral("host key for ") + m_host + QLatin1Char(':') + QString::number(m_port) +
           QStringLiteral(" changed (trusted ") + m_expected + QStringLiteral(", server now ") +
           m_actual + QLatin1Char(')');
}

} // namespace pelicarte
