#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace pelicarte {

// Asks the user for the image file of a new profile photo.
class PhotoFilePicking {
public:
    virtual ~PhotoFilePicking() = default;
    // The chosen file's path; none when cancelled.
    virtual std::optional<QString> pickFile(QWidget* parent) = 0;
};

} // namespace pelicarte
