#include "PelicarteCore/reading/ReadingTranscriptHTML.h"
#include "PelicarteCore/reading/ReadingTranscriptParser.h"

#include "PelicarteCore/reading/ReadingTranscriptFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// A captured Claude Code conversation with a message that uses every block kind after it.
QList<ReadingMessage> exportGrabConversation() {
    QList<ReadingMessage> messages = ReadingTranscriptParser::parse(
        QString::fromUtf8(test::transcriptFixture(u"claude-code-captured.jsonl"_qs)),
        ReadingTranscriptKind::claude);
    ReadingMessage summary;
    summary.role = ReadingRole::assistant;
    summary.text = u"## Summary\nThe **lexer** stops at `n` now; see https://example.com/pr/7 and "
                   u"[the notes](https://example.com/notes \"Notes\").\n\n"
                   u"| File | Change |\n|---|---|\n| src/lexer.cpp | bounds check |\n"
                   u"| tests/lexer_test.cpp | new *edge* case |\n\n"
                   u"1. build\n2. run the suite\n\n- snake_case kept\n- [bad](javascript:x)\n\n"
                   u"```cpp\nfor (int i = 0; i < n; ++i)\n    tokens.push_back(t);\n```"_qs;
    QImage picture(96, 48, QImage::Format_RGB32);
    picture.fill(QColor(u"#2e8b57"_qs));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    summary.images = {{u"image/png"_qs, QString::fromLatin1(png.toBase64())}};
    summary.reasoning = {u"The loop ran one step too far."_qs};
    summary.toolActivity = {{u"Bash"_qs, u"ctest --test-dir build -R lexer"_qs}};
    messages << summary;
    return messages;
}

// Loads the page in an off-the-record profile with script off, as a reader's browser might show
// it, and returns what the view drew.
QImage grabExport(const QString& document) {
    QWebEngineProfile profile;
    EXPECT_TRUE(profile.isOffTheRecord());
    auto* page = new QWebEnginePage(&profile);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    QWebEngineView view;
    view.setPage(page);
    view.resize(820, 1400);
    view.show();
    QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
    page->setHtml(document);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, 30000));
    EXPECT_TRUE(!loaded.isEmpty() && loaded.first().first().toBool());
    // Give the engine time to lay out and draw before the view is read back.
    QTest::qWait(1500);
    const QImage image = view.grab().toImage();
    view.close();
    delete page;
    return image;
}

void saveScreenshot(const QImage& image, const QString& name) {
    QDir().mkpath(QStringLiteral(PELICARTE_SCREENSHOT_DIR));
    image.save(QStringLiteral(PELICARTE_SCREENSHOT_DIR "/") + name);
}

TEST(ReadingTranscriptHTMLGui, ExportedPageRendersInBothThemes) {
    const QList<ReadingMessage> messages = exportGrabConversation();
    ASSERT_GT(messages.size(), 2);
    struct Theme {
        bool isLight;
        QColor page;
        QString file;
    };
    for (const Theme& theme :
         {Theme{true, QColor(u"#ffffff"_qs), u"reading-export-light.png"_qs},
          Theme{false, QColor(u"#1c1c1e"_qs), u"reading-export-dark.png"_qs}}) {
        const QImage image = grabExport(ReadingTranscriptHTML::renderDocument(
            messages, u"Claude"_qs, theme.isLight, u"Lexer fix"_qs));
        ASSERT_FALSE(image.isNull());
        saveScreenshot(image, theme.file);
        // The page colour at the edge, and a user row's tint inside the column.
        EXPECT_EQ(image.pixelColor(2, image.height() - 3), theme.page) << theme.file.toStdString();
        int tinted = 0;
        for (int y = 0; y < image.height(); y += 4)
            tinted += image.pixelColor(image.width() / 2, y) != theme.page;
        EXPECT_GT(tinted, 20) << "nothing drawn in " << theme.file.toStdString();
        // The pasted image, drawn from its data address.
        int pictured = 0;
        for (int y = 0; y < image.height(); y += 2)
            pictured += image.pixelColor(140, y) == QColor(u"#2e8b57"_qs);
        EXPECT_GT(pictured, 10) << "no image in " << theme.file.toStdString();
    }
}

} // namespace
} // namespace pelicarte
