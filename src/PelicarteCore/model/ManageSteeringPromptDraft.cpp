/*
 * Applies the draft to a copy of the prompt list, so the caller's list stays as it was. Adding is
 * tested first, which means a selection is ignored while a new prompt is being written.
 */
#include "PelicarteCore/model/ManageSteeringPromptDraft.h"

#include <algorithm>

namespace pelicarte {

namespace {

bool isBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

} // namespace

std::optional<ManageSteeringPromptDraft::Result>
ManageSteeringPromptDraft::apply(const QList<SteeringPrompt>& prompts) const {
    if (isAdding) {
        if (isBlank(body))
            return std::nullopt;
        // A blank label gets the default text; otherwise label and body are stored as typed,
        // without trimming.
        const SteeringPrompt added{QUuid::createUuid(),
                                   isBlank(label) ? QStringLiteral("Untitled prompt") : label, body,
                                   allowsAutoSubmit, false};
        QList<SteeringPrompt> grown = prompts;
        grown.append(added);
        return Result{grown, added.id};
    }
    if (!selection)
        return std::nullopt;
    QList<SteeringPrompt> edited = prompts;
    const auto prompt = std::find_if(edited.begin(), edited.end(),
                                     [&](const SteeringPrompt& p) { return p.id == *selection; });
    // An unknown id and an unchanged prompt give the same empty result, so the caller has nothing
    // to save.
    if (prompt == edited.end() || (prompt->label == label && prompt->body == body &&
                                   prompt->allowsAutoSubmit == allowsAutoSubmit))
        return std::nullopt;
    prompt->label = label;
    prompt->body = body;
    prompt->allowsAutoSubmit = allowsAutoSubmit;
    return Result{edited, selection};
}

} // namespace pelicarte
