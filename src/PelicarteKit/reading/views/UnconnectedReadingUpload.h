#pragma once

#include "PelicarteKit/reading/views/ReadingUploading.h"

namespace pelicarte {

// Where no pane is there to upload through: every upload fails for want of a connection.
class UnconnectedReadingUpload final : public ReadingUploading {
public:
    QCoro::Task<QString> uploadForReading(QString localFile, QString extension,
                                          Server server) override;
};

} // namespace pelicarte
