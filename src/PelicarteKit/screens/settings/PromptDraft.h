#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// The prompt editor's working copy. id names one opening of the editor, not the prompt; promptId
// is the prompt being edited, absent for a new one.
struct PromptDraft {
    QUuid id = QUuid::createUuid();
    std::optional<QUuid> promptId;
    QString label;
    QString body;
};

} // namespace pelicarte
