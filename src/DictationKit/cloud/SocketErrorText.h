#pragma once

#include <QAbstractSocket>
#include <QString>

namespace dictation {

// The words a socket error of the stream is reported with, so that the stream's error rules
// recognise a lost connection, a time-out and a failed upgrade; other errors keep Qt's text.
QString socketErrorText(QAbstractSocket::SocketError error, const QString& qtText);

} // namespace dictation
