#include "PelicarteCore/reading/ReadingToolDescriptor.h"

#include "PelicarteCore/reading/ReadingSecretRedactor.h"
#include "PelicarteCore/reading/ReadingToolOutput.h"

namespace pelicarte {

ReadingToolDescriptor::ReadingToolDescriptor(QString name, const std::optional<QString>& detail)
    : m_name(std::move(name)) {
    if (detail)
        m_detail = ReadingSecretRedactor::redact(*detail);
}

// Masked whole before the cut, so that a cut never leaves part of a secret unrecognised.
ReadingToolDescriptor::ShownOutput::ShownOutput(const QString& output)
    : m_text(ReadingToolOutput::excerpt(ReadingSecretRedactor::redact(output))) {}

void ReadingToolDescriptor::setOutput(const QString& output) {
    setOutput(ShownOutput(output));
}

void ReadingToolDescriptor::setOutput(ShownOutput output) {
    m_output = std::move(output.m_text);
}

} // namespace pelicarte
