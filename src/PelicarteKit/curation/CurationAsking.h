#pragma once

#include "PelicarteCore/model/CannedPrompt.h"
#include "PelicarteCore/model/Tag.h"

#include <QList>

namespace pelicarte {

// What a restore asks of the tags and canned prompts: to show lists it already wrote.
class CurationAsking {
public:
    // Shows a list that is already in the store, as a restore wrote it.
    virtual void replaceTags(QList<Tag> tags) = 0;
    virtual void replaceCannedPrompts(QList<CannedPrompt> prompts) = 0;

protected:
    ~CurationAsking() = default;
};

} // namespace pelicarte
