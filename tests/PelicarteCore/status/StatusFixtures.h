#pragma once

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

// Readable failures for Qt texts in assertions.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace pelicarte::test {

// A pane capture kept under fixtures/, bytes as the terminal sent them (escapes included).
inline QString paneFixture(const QString& name) {
    QFile file(QStringLiteral(QT_TESTCASE_SOURCEDIR "/PelicarteCore/status/fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name.toStdString();
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace pelicarte::test
