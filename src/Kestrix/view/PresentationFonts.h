#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <optional>

namespace kestrix {

// Picks the font of an emoji that a text's font lacks by the way the character is meant to look.
// Qt takes the first installed font that has it, so whether "⏺" turns into a colour picture, or
// "🚀" into a black outline, depends on which of a symbol font and the emoji font sorts first. A
// character that defaults to text (Unicode's Emoji_Presentation is No) and is not followed by
// U+FE0F comes from a text font; one that defaults to emoji, or is followed by U+FE0F, from a
// colour font; each from the first in fontconfig's order for the text's font that has it. The
// text's own font keeps every character it has.
class PresentationFonts {
public:
    enum class Presentation { text, emoji };

    // The ranges of text that a layout in font must draw in another font: empty when font and
    // Qt's own fallback already draw it as meant, which is every text without an emoji.
    QList<QTextLayout::FormatRange> formats(const QString& text, const QFont& font);
    // The text as rich text in a paragraph that keeps its white space, each range of formats()
    // in a span naming its font: for labels and tooltips, which take another font only that way.
    QString richText(const QString& text, const QFont& font);

    // The one every view and label lays text out with, on the GUI thread.
    static PresentationFonts& shared();

private:
    // How the character at offset of text is meant to look, with the length of the cluster it
    // starts (its variation selector, skin tone or joined characters); nullopt for a character
    // that is no emoji.
    struct Cluster {
        Presentation presentation = Presentation::text;
        qsizetype length = 1;
    };
    static std::optional<Cluster> clusterAt(const QString& text, qsizetype offset);

    // The family of the first font in fontconfig's order for font's families that has character
    // and is a colour font exactly when presentation is emoji; empty when none is installed.
    QString familyFor(const QFont& font, char32_t character, Presentation presentation);
    bool covers(const QFont& font, char32_t character);

    // Fontconfig's fonts in the order it prefers them for a list of families.
    class SortedFonts;
    struct FamilyKey {
        QString families;
        char32_t character = 0;
        Presentation presentation = Presentation::text;
        bool operator==(const FamilyKey&) const = default;
        friend size_t qHash(const FamilyKey& key, size_t seed = 0) {
            return qHashMulti(seed, key.families, key.character, int(key.presentation));
        }
    };

    QHash<QString, QRawFont> rawFonts_;
    QHash<QString, std::shared_ptr<const SortedFonts>> sorted_;
    QHash<FamilyKey, QString> families_;
};

} // namespace kestrix
