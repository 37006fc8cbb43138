#pragma once

#include "Kestrix/view/KittyCacheStamp.h"

#include <QString>

namespace kestrix {

// What every cached row depends on; any difference voids the whole row cache.
struct CacheSignature {
    double scale = 0;
    double cellWidth = 0;
    double cellHeight = 0;
    double viewWidth = 0;
    double viewHeight = 0;
    int yDisp = 0;
    int rows = 0;
    int cols = 0;
    QString fontName;
    double fontSize = 0;
    bool isAltBuffer = false;
    KittyCacheStamp kittyStamp;
    bool operator==(const CacheSignature&) const = default;
};

} // namespace kestrix
