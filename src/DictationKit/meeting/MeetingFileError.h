#pragma once

#include <QString>

#include <stdexcept>

namespace dictation {

// A meeting file or folder that could not be created, opened or written.
class MeetingFileError : public std::runtime_error {
public:
    explicit MeetingFileError(const QString& description)
        : std::runtime_error(description.toStdString()), description_(description) {}

    const QString& description() const { return description_; }

private:
    QString description_;
};

} // namespace dictation
