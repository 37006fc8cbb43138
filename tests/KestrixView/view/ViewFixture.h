#pragma once

#include "Kestrix/view/TerminalView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

namespace kestrix::testing {

// The fonts of every drawing test, the same on every machine: those scripts/setup.sh installs
// (fonts-dejavu-core and fonts-noto-color-emoji), so a fallback glyph comes from the same font
// wherever the tests run. Set up before main, ahead of the first font lookup.
class PinnedFontSet {
public:
    PinnedFontSet() {
        const QStringList files = {
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"),
        };
        const QDir folder(folder_.path());
        folder.mkdir(QStringLiteral("fonts"));
        for (const QString& file : files) {
            QFile::link(file,
                        folder.filePath(QStringLiteral("fonts/") + QFileInfo(file).fileName()));
        }
        QFile config(folder.filePath(QStringLiteral("fonts.conf")));
        if (!config.open(QIODevice::WriteOnly)) {
            return;
        }
        config.write(
            QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n"
                           "  <dir>%1</dir>\n  <cachedir>%2</cachedir>\n"
                           "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                           "</fontconfig>\n")
                .arg(folder.filePath(QStringLiteral("fonts")),
                     folder.filePath(QStringLiteral("cache")))
                .toUtf8());
        config.close();
        qputenv("FONTCONFIG_FILE", config.fileName().toUtf8());
    }

private:
    QTemporaryDir folder_;
};
inline const PinnedFontSet pinnedFontSet;

// The pinned font of every pixel test: DejaVu Sans Mono at 13 px gives 8 × 16 cells.
inline QFont pinnedFont() {
    QFont font("DejaVu Sans Mono");
    font.setPixelSize(13);
    return font;
}

// A shown view of cols × rows cells on the pinned font, its first paint done.
inline std::unique_ptr<TerminalView> shownView(int cols = 20, int rows = 5) {
    auto view = std::make_unique<TerminalView>(pinnedFont());
    view->getTerminal().logSink = [](std::string_view) {};
    const auto cell = view->cellDimension();
    view->QWidget::resize(static_cast<int>(cell.width * cols) + view->scrollerWidth(),
                          static_cast<int>(cell.height * rows));
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->pendingDisplay(); }, 10000));
    return view;
}

// Feeds, waits for the coalesced paint and grabs the view at its device pixel ratio.
inline QImage feedAndGrab(TerminalView& view, std::string_view bytes) {
    view.feed(bytes);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.pendingDisplay(); }, 10000));
    QApplication::processEvents();
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The pixel at a point given in view points.
inline QColor pixelAt(const QImage& image, double x, double y) {
    const double ratio = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The environment for a child run of this binary: the whole filter it is given runs there, not
// the share of it that this run's shard would pick.
inline QProcessEnvironment unshardedEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    return env;
}

// Runs the tests the gtest filter picks again at another device pixel ratio (factor, such as "2"),
// in a child run of this binary, and expects the child to report them passed ("[  PASSED  ] "
// followed by passed, such as "7 tests"). In the child itself there is nothing to do.
inline void expectPassingAtScaleFactor(const char* factor, const QString& filter,
                                       const char* passed) {
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        GTEST_SUCCEED() << "already the scaled run";
        return;
    }
    QProcess child;
    QProcessEnvironment env = unshardedEnvironment();
    env.insert("QT_SCALE_FACTOR", factor);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + filter});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.right(4000).toStdString();
    EXPECT_TRUE(output.contains(QByteArray("[  PASSED  ] ") + passed))
        << output.right(2000).toStdString();
}

} // namespace kestrix::testing
