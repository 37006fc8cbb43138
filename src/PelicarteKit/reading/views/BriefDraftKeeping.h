#pragma once

#include "PelicarteKit/events/Published.h"

#include <QString>

namespace pelicarte {

// Keeps the reply typed in a readable view's composer while the view closes and opens again.
class BriefDraftKeeping {
public:
    virtual const Published<QString>& briefDraft() const = 0;
    virtual void keepBriefDraft(const QString& text) = 0;

protected:
    ~BriefDraftKeeping() = default;
};

} // namespace pelicarte
