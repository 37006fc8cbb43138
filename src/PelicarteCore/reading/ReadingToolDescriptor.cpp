#include "PelicarteCore/reading/ReadingToolDescriptor.h"

#include "PelicarteCore/reading/ReadingSecretRedactor.h"

namespace pelicarte {

ReadingToolDescriptor::ReadingToolDescriptor(QString name, const std::optional<QString>& detail)
    : m_name(std::move(name)) {
    if (detail)
        m_detail = ReadingSecretRedactor::redact(*detail);
}

} // namespace pelicarte
