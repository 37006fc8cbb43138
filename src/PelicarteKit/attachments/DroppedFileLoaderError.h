#pragma once

#include <QString>

#include <exception>

namespace pelicarte {

// Why a dropped item gave no local copy; description() is the sentence the user sees.
class DroppedFileLoaderError : public std::exception {
public:
    enum class Kind { noFileURL, copyFailed };

    static DroppedFileLoaderError noFileURL() { return {Kind::noFileURL, {}}; }
    // The file system's own message.
    static DroppedFileLoaderError copyFailed(QString message) {
        return {Kind::copyFailed, std::move(message)};
    }

    Kind kind() const { return m_kind; }
    QString description() const;
    const char* what() const noexcept override { return "dropped file not staged"; }

private:
    DroppedFileLoaderError(Kind kind, QString message)
        : m_kind(kind), m_message(std::move(message)) {}

    Kind m_kind;
    QString m_message;
};

} // namespace pelicarte
