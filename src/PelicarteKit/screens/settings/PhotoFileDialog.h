#pragma once

#include "PelicarteKit/screens/settings/PhotoFilePicking.h"

namespace pelicarte {

// Qt's open-file panel, offering the image types the card can read.
class PhotoFileDialog final : public PhotoFilePicking {
public:
    std::optional<QString> pickFile(QWidget* parent) override;
};

} // namespace pelicarte
