#include "PelicarteKit/account/IdentityTransferError.h"

namespace pelicarte {

IdentityTransferError::IdentityTransferError(QNetworkReply::NetworkError code,
                                             const QString& description)
    : std::runtime_error(description.toStdString()), m_code(code), m_description(description) {}

} // namespace pelicarte
