/*
 * Carries one user-facing sentence as both a QString and the standard what() text, with a named
 * factory for each fixed reason.
 */
#pragma once

#include <QString>

#include <exception>
#include <string>

namespace pelicarte {

// Why a reading-view report recorded nothing; the sentence is what the user sees.
class ReadingReportError : public std::exception {
public:
    // m_what is built from m_sentence, not from the parameter, which has been moved from by then;
    // this needs m_sentence to stay declared first.
    explicit ReadingReportError(QString sentence)
        : m_sentence(std::move(sentence)), m_what(m_sentence.toStdString()) {}

    const QString& sentence() const { return m_sentence; }
    const char* what() const noexcept override { return m_what.c_str(); }

    static ReadingReportError serverNotConfigured() {
        return ReadingReportError(QStringLiteral("This server is no longer configured."));
    }
    static ReadingReportError noCaptureFolder() {
        return ReadingReportError(QStringLiteral("There is no folder to keep the sample in."));
    }
    static ReadingReportError writeFailed() {
        return ReadingReportError(QStringLiteral("The sample could not be written."));
    }

private:
    QString m_sentence;
    // Stored so that the pointer from what() lasts as long as the exception.
    std::string m_what;
};

} // namespace pelicarte
