#pragma once

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/reading/ReadingMessage.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

namespace pelicarte {

// Readable failures for messages in assertions (texts cut short).
inline void PrintTo(const ReadingMessage& message, std::ostream* os) {
    *os << "\n{" << message.id << ' ' << rawValue(message.role).toStdString() << " \""
        << message.text.left(80).toStdString() << "\" reasoning=[";
    for (const QString& step : message.reasoning)
        *os << '"' << step.left(60).toStdString() << "\" ";
    *os << "] images=" << message.images.size() << " at="
        << (message.timestamp ? message.timestamp->toString(Qt::ISODateWithMs).toStdString()
                              : std::string("none"))
        << " tools=[";
    for (const ReadingToolDescriptor& tool : message.toolActivity)
        *os << tool.name().toStdString() << ':' << tool.detail().value_or(u"-"_qs).toStdString()
            << ' ';
    *os << "]}";
}

} // namespace pelicarte

namespace pelicarte::test {

// An agent transcript kept under reading/fixtures/, as its bytes on disk.
inline QByteArray transcriptFixture(const QString& name) {
    QFile file(QStringLiteral(QT_TESTCASE_SOURCEDIR "/PelicarteCore/reading/fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name.toStdString();
        return {};
    }
    return file.readAll();
}

// The "reading" log lines written since the log was last cleared.
inline QStringList readingLogLines() {
    QStringList lines;
    for (const DiagnosticEntry& entry : DiagnosticLog::shared().snapshot()) {
        if (entry.category == u"reading")
            lines << entry.message;
    }
    return lines;
}

} // namespace pelicarte::test
