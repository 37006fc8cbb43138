/*
 * Creates real files, links and a folder in a temporary directory, then checks which of them
 * ReadingPathOpener accepts. The first half asks for the refusal alone; the second sends URLs
 * through the full open call, with a recorder in place of the desktop and a log to count refusals.
 */
#include "PelicarteKit/reading/ReadingPathOpener.h"

#include "support/model/AppModelFixture.h"
#include "support/model/RecordedLaunches.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::logMessages;

namespace reading_path_opener_test {

TEST(ReadingPathOpener, OnlyExistingPlainFilesReachTheDesktop) {
    QTemporaryDir folder;
    const auto make = [&](const QString& name, QFileDevice::Permissions permissions) {
        const QString path = folder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("content");
        file.close();
        file.setPermissions(permissions);
        return path;
    };
    const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QString transcript = make(QStringLiteral("notes.md"), readable);
    const QString script =
        make(QStringLiteral("run.sh"), readable | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    // Execute permission for the group alone is enough to be refused, even without the owner's
    // bit.
    const QString groupExecutable = make(QStringLiteral("tool"), readable | QFileDevice::ExeGroup);
    // The upper-case suffix checks that launcher files are recognised regardless of case; this one
    // has no execute bit, so the name alone must decide.
    const QString launcher = make(QStringLiteral("evil.DESKTOP"), readable);
    // Both links have harmless names, so the decision has to follow the link to its target.
    const QString linkToScript = folder.filePath(QStringLiteral("innocent.txt"));
    QFile::link(script, linkToScript);
    const QString linkToLauncher = folder.filePath(QStringLiteral("readme.txt"));
    QFile::link(launcher, linkToLauncher);

    struct Case {
        QString path;
        bool opens;
    };
    for (const Case& c :
         {Case{transcript, true}, Case{script, false}, Case{groupExecutable, false},
          Case{launcher, false}, Case{linkToScript, false}, Case{linkToLauncher, false},
          Case{folder.path(), false}, Case{folder.filePath(QStringLiteral("missing.md")), false}})
        EXPECT_EQ(!ReadingPathOpener::refusal(c.path), c.opens) << c.path.toStdString();

    // What passes goes out by its canonical path; what does not is only logged.
    DiagnosticLog log{50, std::nullopt, 1};
    pelicarte::testing::RecordedLaunches launch;
    const QString viaDots = folder.filePath(QStringLiteral("sub/../notes.md"));
    // The folder must exist before the open call, since the file system cannot resolve "sub/.."
    // through a missing directory.
    QDir(folder.path()).mkdir(QStringLiteral("sub"));
    ReadingPathOpener::open(QUrl::fromLocalFile(viaDots), log, launch);
    ReadingPathOpener::open(QUrl::fromLocalFile(linkToScript), log, launch);
    ReadingPathOpener::open(QUrl(QStringLiteral("https://example.com/notes.md")), log, launch);
    EXPECT_EQ(launch.launched,
              QList<QUrl>{QUrl::fromLocalFile(QFileInfo(transcript).canonicalFilePath())});
    // Two entries, one for the link to the script and one for the web address; the opened file
    // adds none under this category.
    EXPECT_EQ(logMessages(log, QStringLiteral("reading")).size(), 2);
}

} // namespace reading_path_opener_test
