/*
 * Decides whether a scalar continues the grapheme cluster before it. The join test tries its rules
 * in order, from hard boundaries through extenders, Hangul and emoji joiner sequences to
 * regional-indicator pairs, and the first that applies settles the answer. The helpers classify
 * single scalars by range, zero column width or table lookup, and nothing is kept between calls.
 */
#include "Kestrix/engine/GraphemeRules.h"

#include "Kestrix/buffer/UnicodeUtil.h"
#include "Kestrix/engine/UnicodeWidthData.h"

namespace kestrix {

namespace {

enum class HangulKind { none, l, v, t, lv, lvt };

HangulKind hangulKind(char32_t s) {
    if ((s >= 0x1100 && s <= 0x115F) || (s >= 0xA960 && s <= 0xA97C)) {
        return HangulKind::l;
    }
    if ((s >= 0x1160 && s <= 0x11A7) || (s >= 0xD7B0 && s <= 0xD7C6)) {
        return HangulKind::v;
    }
    if ((s >= 0x11A8 && s <= 0x11FF) || (s >= 0xD7CB && s <= 0xD7FB)) {
        return HangulKind::t;
    }
    if (s >= 0xAC00 && s <= 0xD7A3) {
        // Precomposed syllables come in blocks of 28 whose first entry has no trailing consonant:
        // U+AC00 has offset 0 and is lv, U+AC01 has offset 1 and is lvt.
        return (s - 0xAC00) % 28 == 0 ? HangulKind::lv : HangulKind::lvt;
    }
    return HangulKind::none;
}

bool hangulJoins(char32_t previous, char32_t next) {
    const HangulKind a = hangulKind(previous);
    const HangulKind b = hangulKind(next);
    switch (a) {
    case HangulKind::l:
        return b == HangulKind::l || b == HangulKind::v || b == HangulKind::lv ||
               b == HangulKind::lvt;
    case HangulKind::lv:
    case HangulKind::v:
        return b == HangulKind::v || b == HangulKind::t;
    case HangulKind::lvt:
    case HangulKind::t:
        return b == HangulKind::t;
    case HangulKind::none:
        return false;
    }
    return false;
}

// Zero-width format and separator characters that are boundaries (Control), not extenders.
bool isControlLike(char32_t s) {
    return s == 0x200B || s == 0x200E || s == 0x200F || s == 0x2028 || s == 0x2029 ||
           (s >= 0x2060 && s <= 0x206F) || s == 0xFEFF || (s >= 0xFFF0 && s <= 0xFFFB) ||
           s == 0xE0001;
}

bool isExtender(char32_t s) {
    if (s == GraphemeRules::zeroWidthJoiner || GraphemeRules::isVariationSelector(s) ||
        GraphemeRules::isEmojiModifier(s) || s == 0x200C || (s >= 0xE0020 && s <= 0xE007F)) {
        return true;
    }
    // Hangul is excluded here so that a zero-width vowel or trailing consonant joins only where
    // hangulJoins allows it.
    return hangulKind(s) == HangulKind::none && !isControlLike(s) && s >= 0x300 &&
           UnicodeUtil::columnWidth(s) == 0;
}

// Extended_Pictographic Extend* ZWJ at the end of the cluster.
bool endsWithEmojiJoiner(std::u32string_view cluster) {
    if (cluster.empty() || cluster.back() != GraphemeRules::zeroWidthJoiner) {
        return false;
    }
    // Starts on the joiner and steps back before each read. For U+2764 U+FE0F U+200D it passes the
    // variation selector and stops with true at U+2764.
    size_t i = cluster.size() - 1;
    while (i > 0) {
        --i;
        if (GraphemeRules::isExtendedPictographic(cluster[i])) {
            return true;
        }
        if (!isExtender(cluster[i])) {
            return false;
        }
    }
    return false;
}

} // namespace

bool GraphemeRules::isExtendedPictographic(char32_t s) {
    const auto table = UnicodeWidthData::extendedPictographic();
    return UnicodeUtil::bisearch(s, table, static_cast<int>(table.size()) - 1) != 0;
}

bool GraphemeRules::joins(std::u32string_view cluster, char32_t next) {
    if (cluster.empty()) {
        return false;
    }
    const char32_t last = cluster.back();
    // Has to come before the extender test, or a combining mark after a line feed would attach to
    // it.
    if (last == '\r' || last < 0x20 || isControlLike(last) || isControlLike(next)) {
        return false;
    }
    if (isExtender(next)) {
        return true;
    }
    if (hangulJoins(last, next)) {
        return true;
    }
    if (isExtendedPictographic(next) && endsWithEmojiJoiner(cluster)) {
        return true;
    }
    if (isRegionalIndicator(next)) {
        // Regional indicators pair up: join when the cluster ends in an odd run of them.
        size_t run = 0;
        for (auto it = cluster.rbegin(); it != cluster.rend() && isRegionalIndicator(*it); ++it) {
            ++run;
        }
        // One trailing indicator gives a run of 1 and accepts a second; a finished pair gives 2,
        // so a third starts a new cluster.
        return run % 2 == 1;
    }
    return false;
}

} // namespace kestrix
