/*
 * Draws agent text on four surfaces (a label, a tooltip and two reading views) under a dark and a
 * light palette, and counts the strongly coloured pixels in the result. A surface is a function
 * from text, font and palette to an image, so one loop can put the same two checks to each of
 * them. The status symbols must leave no coloured pixel and the rocket more than five. The two
 * checks need each other: a blank image would pass the first, and the second shows that the
 * counter does find colour.
 */
#include "PelicarteKit/reading/views/InlineText.h"
#include "PelicarteKit/reading/views/MarkdownTextBlock.h"
#include "PelicarteKit/reading/views/RawTranscriptTextView.h"
#include "PelicarteKit/screens/sessions/PresentedText.h"

#include "support/OnboardingScreenshots.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace pelicarte {
namespace {

// Greys have saturation 0 and are not counted, however bright. The floor on value drops near-black
// pixels, where a tiny difference between channels already means full saturation: (10, 0, 0) has
// saturation 255 but value 10, while (200, 40, 40) has 204 and 200 and counts. A null image gives
// 0.
int colouredPixels(const QImage& shot) {
    int coloured = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            coloured += pixel.hsvSaturation() > 120 && pixel.value() > 80 ? 1 : 0;
        }
    return coloured;
}

// Starts from the application's palette and sets the window, text field and tooltip roles
// together, since the surfaces read different ones.
QPalette themed(const QColor& background, const QColor& text) {
    QPalette palette = QApplication::palette();
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::ToolTipBase})
        palette.setColor(role, background);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ToolTipText})
        palette.setColor(role, text);
    return palette;
}

// Qt's tooltip widget is a private class, so it can be found only by its class name among the
// top-level windows.
QWidget* shownTip() {
    for (QWidget* const widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return widget;
    return nullptr;
}

// What agent text looks like where it is shown, drawn in font on palette.
using Surface = std::function<QImage(const QString& text, const QFont& font, const QPalette&)>;

// Font and text must be set by the caller beforehand. The exposure check is an EXPECT because
// gtest's fatal assertions cannot be used in a function that returns a value.
QImage shotOf(QWidget& widget, const QPalette& palette) {
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
    widget.resize(360, 60);
    widget.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    return widget.grab().toImage();
}

// Agent text in a waiting card's wrapping label, a tooltip and the readable view draws an agent's
// "⏺ ⏸" as text and a rocket in colour, as terminal cells do, on the dark and the light theme:
// also where the font names the colour emoji font right after its own, which would otherwise
// give the symbols in colour.
TEST(PresentedTextGuiTest, AgentSymbolsDrawAsTextAndEmojiInColourWhereAgentTextIsShown) {
    const QList<std::pair<const char*, Surface>> surfaces{
        {"label",
         [](const QString& text, const QFont& font, const QPalette& palette) {
             QLabel label;
             label.setWordWrap(true);
             label.setFont(font);
             PresentedText::setLabelText(label, text);
             const QImage shot = shotOf(label, palette);
             // Whatever the label holds for drawing, assistive technology must still read the
             // unaltered agent text.
             EXPECT_EQ(QAccessible::queryAccessibleInterface(&label)->text(QAccessible::Name),
                       text);
             return shot;
         }},
        {"tooltip",
         [](const QString& text, const QFont& font, const QPalette& palette) {
             // Tooltip font and palette are application-wide and outlast this call, so they are
             // set anew for each shot.
             QToolTip::setFont(font);
             QToolTip::setPalette(palette);
             QLabel holder;
             PresentedText::setToolTip(holder, text);
             shotOf(holder, palette);
             QToolTip::showText(holder.mapToGlobal(QPoint(10, 10)), holder.toolTip(), &holder);
             EXPECT_TRUE(QTest::qWaitFor([] { return shownTip() != nullptr; }, 5000));
             // If no tip came up, the expectation above has already failed; the null image avoids
             // a call through a null pointer.
             const QImage shot = shownTip() ? shownTip()->grab().toImage() : QImage();
             QToolTip::hideText();
             return shot;
         }},
        {"readable-message",
         [](const QString& text, const QFont& font, const QPalette& palette) {
             // The text colour is handed over in the block's style, while the background comes
             // from the palette set in shotOf.
             MarkdownTextBlock block(std::make_shared<InlineText>(InlineText{text, {}, {}}),
                                     {font, palette.color(QPalette::Text), 0, {}, {}, {}}, {});
             return shotOf(block, palette);
         }},
        {"readable-transcript",
         [](const QString& text, const QFont& font, const QPalette& palette) {
             RawTranscriptTextView view;
             view.setFont(font);
             view.setText(text);
             return shotOf(view, palette);
         }},
    };
    const QString symbols = QStringLiteral("\u23FA Done \u23F8 paused");
    const QString rocket = QStringLiteral("\U0001F680 Deployed");
    QFont emojiFirst = QApplication::font();
    emojiFirst.setFamilies({QFontInfo(emojiFirst).family(), QStringLiteral("Noto Color Emoji")});
    const QList<std::pair<const char*, QPalette>> themes{
        {"dark", themed(QColor(0x1e, 0x1e, 0x1e), QColor(0xe6, 0xe6, 0xe6))},
        {"light", themed(Qt::white, QColor(0x22, 0x22, 0x22))}};
    for (const auto& [theme, palette] : themes)
        for (const auto& [name, surface] : surfaces) {
            SCOPED_TRACE(std::string(name) + " " + theme);
            const QImage shown = surface(symbols, emojiFirst, palette);
            testing::keepScreenshot(shown, QStringLiteral("agent-symbols-%1-%2").arg(name, theme));
            EXPECT_EQ(colouredPixels(shown), 0);
            const QImage emoji = surface(rocket, emojiFirst, palette);
            testing::keepScreenshot(emoji, QStringLiteral("agent-emoji-%1-%2").arg(name, theme));
            EXPECT_GT(colouredPixels(emoji), 5);
        }
}

} // namespace
} // namespace pelicarte
