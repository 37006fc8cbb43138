#pragma once

#include "PelicarteKit/model/ReadingParseMemo.h"
#include "PelicarteKit/model/SessionStateKey.h"

#include <QHash>
#include <QString>

namespace pelicarte {

// What the reading view's fetches keep for the run: parse memos (at most readingParseMemoCap).
// Memory only.
struct ReadingFetches {
    static constexpr qsizetype readingParseMemoCap = 6;
    QHash<SessionStateKey, ReadingParseMemo> readingParseMemos;
};

} // namespace pelicarte
