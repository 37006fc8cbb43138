/*
 * Finds the stretches of a text whose emoji need another font, and names that font. formats()
 * walks the text cluster by cluster, leaves alone those whose first character the font covers, and
 * looks up a family for the rest; richText() turns the resulting ranges into HTML spans. Three
 * caches in the object serve the lookups: raw fonts by font key, sorted font lists by family list,
 * and chosen families by family list, character and presentation.
 */
#include "Kestrix/view/PresentationFonts.h"

#include <QTextCharFormat>

#include <fontconfig/fontconfig.h>
#include <unicode/uchar.h>

namespace kestrix {

namespace {

// A surrogate without its partner comes back as its own value, for which unitsOf() gives 1, so a
// walk over malformed text still advances.
char32_t codePointAt(const QString& text, qsizetype offset) {
    const QChar unit = text[offset];
    if (unit.isHighSurrogate() && offset + 1 < text.size() && text[offset + 1].isLowSurrogate()) {
        return QChar::surrogateToUcs4(unit, text[offset + 1]);
    }
    return unit.unicode();
}

qsizetype unitsOf(char32_t codePoint) {
    return QChar::requiresSurrogates(codePoint) ? 2 : 1;
}

bool isRegionalIndicator(char32_t codePoint) {
    return codePoint >= 0x1F1E6 && codePoint <= 0x1F1FF;
}

// Tag characters follow a base emoji to spell a regional flag, so they belong to its cluster.
bool isTag(char32_t codePoint) {
    return codePoint >= 0xE0020 && codePoint <= 0xE007F;
}

} // namespace

class PresentationFonts::SortedFonts {
public:
    explicit SortedFonts(const QStringList& families) {
        FcPattern* const pattern = FcPatternCreate();
        for (const QString& family : families) {
            // The temporary UTF-8 bytes may die after this statement because fontconfig copies the
            // string into the pattern.
            FcPatternAddString(pattern, FC_FAMILY,
                               reinterpret_cast<const FcChar8*>(family.toUtf8().constData()));
        }
        // Both substitutions must precede the sort: they add the configured aliases and the
        // default values that matching relies on.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // Untrimmed: a font that adds nothing to the ones before it may still be the only one of
        // its kind with a character.
        fonts_ = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        FcPatternDestroy(pattern);
    }
    ~SortedFonts() {
        if (fonts_ != nullptr) {
            FcFontSetDestroy(fonts_);
        }
    }
    SortedFonts(const SortedFonts&) = delete;
    SortedFonts& operator=(const SortedFonts&) = delete;

    // Walks the sorted list from the most preferred font and returns the first that has the
    // character and the wanted kind. The character set and family name stay owned by the font's
    // pattern, so they are not freed here, and the name is copied into the QString.
    QString firstWith(char32_t character, bool color) const {
        for (int i = 0; fonts_ != nullptr && i < fonts_->nfont; ++i) {
            FcPattern* const font = fonts_->fonts[i];
            FcCharSet* characters = nullptr;
            FcBool isColor = FcFalse;
            FcChar8* family = nullptr;
            if (FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch ||
                !FcCharSetHasChar(characters, character)) {
                continue;
            }
            // The result is not checked: a font that doesn't state its colour property leaves
            // isColor false and counts as a text font.
            FcPatternGetBool(font, FC_COLOR, 0, &isColor);
            if ((isColor != FcFalse) == color &&
                FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch) {
                return QString::fromUtf8(reinterpret_cast<const char*>(family));
            }
        }
        return {};
    }

private:
    FcFontSet* fonts_ = nullptr;
};

std::optional<PresentationFonts::Cluster> PresentationFonts::clusterAt(const QString& text,
                                                                       qsizetype offset) {
    const char32_t first = codePointAt(text, offset);
    // Below the copyright sign only the digits, '#' and '*' are emoji, and only in sequences.
    if (first < 0xA9 || !u_hasBinaryProperty(static_cast<UChar32>(first), UCHAR_EMOJI)) {
        return std::nullopt;
    }
    // Starts from Unicode's default look for the character; a variation selector met in the loop
    // overrides it. U+23FA alone is text of length 1, and with U+FE0F after it is emoji of length
    // 2.
    Cluster cluster{u_hasBinaryProperty(static_cast<UChar32>(first), UCHAR_EMOJI_PRESENTATION)
                        ? Presentation::emoji
                        : Presentation::text,
                    unitsOf(first)};
    bool pairedFlag = false;
    while (offset + cluster.length < text.size()) {
        const char32_t next = codePointAt(text, offset + cluster.length);
        if (next == 0xFE0F || next == 0xFE0E) {
            cluster.presentation = next == 0xFE0F ? Presentation::emoji : Presentation::text;
        } else if (next == 0x200D) {
            // A joined sequence draws as one picture: the joined character goes with it.
            cluster.length += 1;
            // A joiner may be the last unit of the text, and then there is no character after it
            // to take in.
            if (offset + cluster.length < text.size()) {
                cluster.length += unitsOf(codePointAt(text, offset + cluster.length));
            }
            // The length already includes the joiner and the joined character, so the addition at
            // the loop's end is skipped. Two surrogate-pair emoji with a joiner between them make
            // 2 + 1 + 2 = 5 units.
            continue;
        } else if (isRegionalIndicator(first) && isRegionalIndicator(next) && !pairedFlag) {
            // A flag is exactly two regional indicators. In a run of four, the first cluster ends
            // after 4 units and the next flag starts its own.
            pairedFlag = true;
        } else if (!u_hasBinaryProperty(static_cast<UChar32>(next), UCHAR_EMOJI_MODIFIER) &&
                   next != 0x20E3 && !isTag(next)) {
            break;
        }
        cluster.length += unitsOf(next);
    }
    return cluster;
}

QList<QTextLayout::FormatRange> PresentationFonts::formats(const QString& text, const QFont& font) {
    QList<QTextLayout::FormatRange> ranges;
    // The offset moves by whole clusters, so joined characters and modifiers are never given a
    // font apart from the character they follow.
    for (qsizetype offset = 0; offset < text.size();) {
        const auto cluster = clusterAt(text, offset);
        const char32_t first = codePointAt(text, offset);
        if (!cluster) {
            offset += unitsOf(first);
            continue;
        }
        // Only the cluster's first character decides. An empty family, whether the font covers it
        // or no installed font fits, means no range, which leaves the choice to Qt.
        const QString family =
            covers(font, first) ? QString() : familyFor(font, first, cluster->presentation);
        if (!family.isEmpty()) {
            QTextLayout::FormatRange* const last = ranges.isEmpty() ? nullptr : &ranges.last();
            // Neighbouring clusters of one family share a range: two rockets at offsets 0 and 2
            // give a single range of length 4.
            if (last != nullptr && last->start + last->length == offset &&
                last->format.font().families() == QStringList{family}) {
                last->length += static_cast<int>(cluster->length);
            } else {
                QFont chosen(font);
                chosen.setFamilies({family});
                QTextCharFormat format;
                format.setFont(chosen);
                ranges.append(
                    {static_cast<int>(offset), static_cast<int>(cluster->length), format});
            }
        }
        offset += cluster->length;
    }
    return ranges;
}

// Relies on the ranges being in ascending order without overlap: the text between done and the
// next range is copied outside any span, and the remainder after the last one.
QString PresentationFonts::richText(const QString& text, const QFont& font) {
    QString html = QStringLiteral("<p style='white-space:pre-wrap'>");
    qsizetype done = 0;
    for (const QTextLayout::FormatRange& range : formats(text, font)) {
        html += text.mid(done, range.start - done).toHtmlEscaped();
        // Both values go into a single arg() call, so a "%1" or "%2" within the text itself isn't
        // replaced.
        html += QStringLiteral("<span style=\"font-family:'%1'\">%2</span>")
                    .arg(range.format.font().families().value(0).toHtmlEscaped(),
                         text.mid(range.start, range.length).toHtmlEscaped());
        done = range.start + range.length;
    }
    return html + text.mid(done).toHtmlEscaped() + QStringLiteral("</p>");
}

PresentationFonts& PresentationFonts::shared() {
    // Never destroyed: its fonts would go after the application's font database at exit.
    static auto* const fonts = new PresentationFonts;
    return *fonts;
}

bool PresentationFonts::covers(const QFont& font, char32_t character) {
    const QString key = font.key();
    auto found = rawFonts_.find(key);
    if (found == rawFonts_.end()) {
        found = rawFonts_.insert(key, QRawFont::fromFont(font));
    }
    return found->supportsCharacter(character);
}

QString PresentationFonts::familyFor(const QFont& font, char32_t character,
                                     Presentation presentation) {
    const QStringList families =
        font.families().isEmpty() ? QStringList{font.family()} : font.families();
    // The key holds just the families, not size or weight, so fonts that differ only in those
    // share their results.
    const FamilyKey key{families.join(QLatin1Char('\n')), character, presentation};
    if (const auto found = families_.constFind(key); found != families_.constEnd()) {
        return *found;
    }
    auto sorted = sorted_.value(key.families);
    if (!sorted) {
        sorted = std::make_shared<const SortedFonts>(families);
        sorted_.insert(key.families, sorted);
    }
    const QString family = sorted->firstWith(character, presentation == Presentation::emoji);
    // An empty result is remembered too, so a character that no font has is searched for once per
    // family list and presentation.
    families_.insert(key, family);
    return family;
}

} // namespace kestrix
