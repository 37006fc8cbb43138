/*
 * Checks the handling of ssh configurations, from parsing text to remembering which file the user
 * picked. The parser turns text into hosts, the reader does so for files and follows their
 * includes, the matcher finds a host by name, the resolver merges in ssh's own output, and the
 * bookmark store keeps a path in the settings. Parser and matcher are tested on plain values,
 * reader and bookmark store on files in a temporary directory. Depending on the step, bad input
 * raises FileError, is passed over, or gives an empty optional.
 */
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/persistence/FileError.h"
#include "PelicarteCore/services/SSHConfigBookmarkStore.h"
#include "PelicarteCore/services/SSHConfigMatch.h"
#include "PelicarteCore/services/SSHConfigParser.h"
#include "PelicarteCore/services/SSHConfigReader.h"
#include "PelicarteCore/services/SSHConfigResolver.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace pelicarte;

namespace {

// What a case does not name stays unset, so each expected host shows just the values its block
// should give. The order of the arguments is the field order of SSHConfigHost.
SSHConfigHost host(const QString& alias, std::optional<QString> hostname = {},
                   std::optional<qint64> port = {}, std::optional<QString> user = {},
                   std::optional<QString> identityFile = {}, bool usesProxy = false) {
    return {alias, hostname, port, user, identityFile, usesProxy};
}

void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

// Keywords match in any case and may be followed by spaces, a tab or an equals sign. A Host line
// yields its first alias that is not a pattern, so "*.corp app db" gives only app, and "Host *"
// gives none.
TEST(SSHConfigParser, Blocks) {
    const struct {
        // Within a block the last value wins: HostName b and then c gives c. Match and Include
        // lines do not end the block, so the User after them still belongs to m.
        const char* text;
        // A port that is not a whole number in range is left unset, while "+22" reads as 22. A
        // value is cut at a separate # only if no # stands earlier inside a word: "ops # admin"
        // gives ops, but "ops#admin # x" stays whole.
        QList<SSHConfigHost> hosts;
    } cases[] = {
        {"Host web\nHostName 10.0.0.5\n  Port 2222\n\tUser deploy\n",
         {host("web", "10.0.0.5", 2222, "deploy")}},
        {"HOST=web\nHostName=10.0.0.5\nHost\tdb\n", {host("web", "10.0.0.5"), host("db")}},
        {"Host web\r\nHostName 10.0.0.5\r\nUser a\r\n", {host("web", "10.0.0.5", {}, "a")}},
        {"Host = web\nHostName = 10.0.0.5\nPort = 22\n", {host("web", "10.0.0.5", 22)}},
        {"Host *\nUser everyone\nHost app\n", {host("app")}},
        {"Host *.corp app db\n", {host("app")}},
        {"Host a\nHost b\n", {host("a"), host("b")}},
        {"Host p\nPort 22x\nHost q\nPort=\nHost r\nPort 99999999999999999999\nHost s\nPort +22\n",
         {host("p"), host("q"), host("r"), host("s", {}, 22)}},
        {"Host o\nUser ops # admin\nHost h\nUser ops#admin # x\n",
         {host("o", {}, {}, "ops"), host("h", {}, {}, "ops#admin # x")}},
        {"User early\n# Host hidden\nHost x\n", {host("x")}},
        {"Host j\nProxyJump bastion\nIdentityFile \"~/.ssh/id key\"\n",
         {host("j", {}, {}, {}, "\"~/.ssh/id key\"", true)}},
        {"Host web\nHostName a\nHost web\nHostName b\nHostName c\n",
         {host("web", "a"), host("web", "c")}},
        {"Host m\nMatch user x\nUser y\nInclude other\n", {host("m", {}, {}, "y")}},
        {"", {}},
        {"# only\n   # comments\n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SSHConfigParser::parse(c.text), c.hosts) << c.text;
}

TEST(SSHConfigMatch, AliasFirstThenHostName) {
    // The name web fits all but the last field of this list: it is the alias of the first and
    // third hosts and, ignoring case, the HostName of the second. The first alias must win.
    const QList<SSHConfigHost> hosts{host("web", "10.0.0.5"), host("db", "WEB"), host("web", "x")};
    EXPECT_EQ(SSHConfigMatch::match("  WEB \n", hosts), hosts[0]);
    EXPECT_EQ(SSHConfigMatch::match("10.0.0.5", hosts), hosts[0]);
    // An empty name matches nothing, not even a host without a HostName.
    EXPECT_EQ(SSHConfigMatch::match("", hosts), std::nullopt);
    EXPECT_EQ(SSHConfigMatch::match("other", hosts), std::nullopt);
}

namespace {

// Keeps order and duplicates, as both matter in the comparisons below.
QStringList aliasesOf(const QList<SSHConfigHost>& hosts) {
    QStringList aliases;
    for (const SSHConfigHost& h : hosts)
        aliases << h.alias;
    return aliases;
}

} // namespace

TEST(SSHConfigReader, FollowsIncludesLikeSsh) {
    QTemporaryDir root;
    const QString ssh = root.filePath(".ssh");
    writeFile(ssh + "/config", "Include conf.d/*.conf\nHost main\n");
    // Written before 10-a.conf, so the expected order a, b shows that files are taken by name and
    // not by creation.
    writeFile(ssh + "/conf.d/20-b.conf", "Host b\n");
    writeFile(ssh + "/conf.d/10-a.conf", "Host a\nInclude shared\n");
    // A file may be included twice, as long as it does not include itself.
    writeFile(ssh + "/conf.d/30-c.conf", "Host c\nInclude shared\n");
    writeFile(ssh + "/shared", "Host s\n");
    // The byte E9 is Latin-1 and not valid UTF-8 here, so this file cannot be decoded.
    writeFile(ssh + "/latin1", "Host caf\xE9\n");
    writeFile(ssh + "/other", "Include latin1 missing/*\nHost after\n");

    // 10-a gives a and then s from shared, 20-b gives b, 30-c gives c and s again, and main
    // follows the Include line. Repeated hosts are not merged.
    EXPECT_EQ(aliasesOf(SSHConfigReader::read(ssh + "/config", ssh)),
              (QStringList{"a", "s", "b", "c", "s", "main"}));
    // Neither the undecodable include nor the pattern without matches stops the reading of the
    // rest.
    EXPECT_EQ(SSHConfigReader::read(ssh + "/other", ssh), QList{host("after")});
    EXPECT_TRUE(SSHConfigReader::read(ssh + "/latin1", ssh).isEmpty());
    // A main file that is absent, or is a folder, is an error, unlike the undecodable one above,
    // which just gives no hosts.
    EXPECT_THROW(SSHConfigReader::read(ssh + "/absent", ssh), FileError);
    EXPECT_THROW(SSHConfigReader::read(ssh, ssh), FileError);
}

// Configurations ssh refuses or that would not fit in memory: includes deeper than ssh follows
// (files that include their own folder end there at once, not after every ordering of them),
// and files far larger than any configuration.
TEST(SSHConfigReader, BoundsIncludeDepthAndFileSize) {
    // File i names host di and includes file i + 1. The last one includes a file that does not
    // exist, which adds no level.
    const auto chain = [](const QString& ssh, int files) {
        writeFile(ssh + "/config", "Include deep/1\n");
        for (int i = 1; i <= files; ++i)
            writeFile(ssh + QStringLiteral("/deep/%1").arg(i),
                      QStringLiteral("Host d%1\nInclude deep/%2\n").arg(i).arg(i + 1).toUtf8());
    };
    // Each file includes the whole folder, itself among it. Trying every order of nine files would
    // mean 9! = 362880 paths, so the reading has to stop at the first one that goes too deep.
    const auto selfIncluding = [](const QString& ssh) {
        writeFile(ssh + "/config", "Include inc/*\n");
        for (int i = 1; i <= 9; ++i)
            writeFile(ssh + QStringLiteral("/inc/%1").arg(i),
                      QStringLiteral("Host i%1\nInclude inc/*\n").arg(i).toUtf8());
    };
    // Resizing extends the file without writing the data, so it takes little disk space where the
    // file system supports holes. The host at its start would show up in the aliases if the file
    // were read.
    const auto sparse = [](const QString& path, qint64 size) {
        writeFile(path, "Host huge\n");
        QFile file(path);
        ASSERT_TRUE(file.resize(size));
    };
    const auto bigInclude = [&](const QString& ssh) {
        writeFile(ssh + "/config", "Host before\nInclude big\nHost after\n");
        sparse(ssh + "/big", qint64(1) << 30);
    };
    const auto bigMain = [&](const QString& ssh) {
        // One byte over the limit is enough. A main file of that size is refused, whereas an
        // oversized include is only skipped.
        sparse(ssh + "/config", SSHConfigReader::maxFileBytes + 1);
    };
    // Built from the constant, while the chains below use 16 and 17 literally; a change of
    // maxIncludeDepth has to be made there too.
    QStringList sixteen;
    for (int i = 1; i <= SSHConfigReader::maxIncludeDepth; ++i)
        sixteen << QStringLiteral("d%1").arg(i);
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
        std::optional<QStringList> aliases; // none: the whole file is refused
    } cases[] = {
        {"sixteen deep", [&](const QString& ssh) { chain(ssh, 16); }, sixteen},
        {"seventeen deep", [&](const QString& ssh) { chain(ssh, 17); }, std::nullopt},
        {"nine files including their folder", selfIncluding, std::nullopt},
        {"a 1 GB include", bigInclude, QStringList{"before", "after"}},
        {"a main file over the cap", bigMain, std::nullopt},
    };
    for (const auto& c : cases) {
        // A new root for each case, so that no files are left over from the one before.
        QTemporaryDir root;
        const QString ssh = root.filePath(".ssh");
        c.make(ssh);
        if (c.aliases)
            EXPECT_EQ(aliasesOf(SSHConfigReader::read(ssh + "/config", ssh)), *c.aliases) << c.name;
        else
            EXPECT_THROW(SSHConfigReader::read(ssh + "/config", ssh), FileError) << c.name;
    }
}

TEST(SSHConfigResolver, AliasesAndEffectiveValues) {
    // Empty names, a leading dash, white space, commas and the pattern characters *, ? and ! each
    // make an alias unusable.
    for (const char* bad : {"", "-oProxyCommand=x", "a b", "web*", "a?", "!x", "a,b", "a\tb"})
        EXPECT_FALSE(SSHConfigResolver::isUsableAlias(bad)) << bad;
    EXPECT_TRUE(SSHConfigResolver::isUsableAlias("web-1.corp"));
    // An alias ssh would read as an option is never handed to it.
    EXPECT_EQ(SSHConfigResolver::resolve(host("-oProxyCommand=touch /tmp/x", "h")),
              host("-oProxyCommand=touch /tmp/x", "h"));

    // These identity files are all from ssh's built-in list, so none replaces the host's own k.
    // "proxycommand none" means that no proxy is used.
    const QByteArray output = "user shared\nhostname 10.0.0.5\nport 2200\n"
                              "identityfile ~/.ssh/id_rsa\nidentityfile ~/.ssh/id_ecdsa\n"
                              "identityfile ~/.ssh/id_ecdsa_sk\nidentityfile ~/.ssh/id_ed25519\n"
                              "identityfile ~/.ssh/id_ed25519_sk\nidentityfile ~/.ssh/id_xmss\n"
                              "identityfile ~/.ssh/id_dsa\nproxycommand none\n";
    EXPECT_EQ(SSHConfigResolver::applyEffectiveConfig(host("web", {}, {}, {}, "k"), output),
              host("web", "10.0.0.5", 2200, "shared", "k"));
    // The first identity file is not a built-in one, so it is taken as the user's choice. Values
    // missing from the output stay unset, and proxyjump sets usesProxy.
    EXPECT_EQ(
        SSHConfigResolver::applyEffectiveConfig(
            host("web"), "identityfile ~/.ssh/work\nidentityfile ~/.ssh/id_rsa\nproxyjump b\n"),
        host("web", {}, {}, {}, "~/.ssh/work", true));
}

TEST(SSHConfigBookmarkStore, PathBookmarkAndItsFailures) {
    QTemporaryDir root;
    QSettings settings(root.filePath("s.conf"), QSettings::IniFormat);
    DiagnosticLog log(50, std::nullopt, 1);
    const QString config = root.filePath("picked");
    writeFile(config, "Host picked\n");

    EXPECT_EQ(SSHConfigBookmarkStore::readBookmarkedConfig(settings, log), std::nullopt);
    SSHConfigBookmarkStore::saveBookmark(root.filePath("nothing"), settings, log);
    EXPECT_FALSE(settings.contains(SSHConfigBookmarkStore::bookmarkKey));
    // Just one entry: the failed save is logged, while reading without a bookmark before it was
    // not.
    ASSERT_EQ(log.snapshot().size(), 1);
    EXPECT_EQ(log.snapshot()[0].category, "sshconfig");
    EXPECT_TRUE(log.snapshot()[0].message.startsWith("Failed to save SSH config bookmark: "));

    SSHConfigBookmarkStore::saveBookmark(config, settings, log);
    EXPECT_EQ(SSHConfigBookmarkStore::readBookmarkedConfig(settings, log), QList{host("picked")});
    // A file that no longer reads as a configuration gives no hosts, not no bookmark.
    writeFile(config, "Host b\xFF\n");
    // An empty list tells the caller that a bookmark exists but gives no hosts; nullopt would mean
    // that there is none.
    EXPECT_EQ(SSHConfigBookmarkStore::readBookmarkedConfig(settings, log), QList<SSHConfigHost>{});

    QFile::remove(config);
    // Resolving a bookmark whose file is gone also removes it from the settings, so the next call
    // starts without one.
    EXPECT_EQ(SSHConfigBookmarkStore::resolveBookmarkURL(settings, log), std::nullopt);
    EXPECT_FALSE(settings.contains(SSHConfigBookmarkStore::bookmarkKey));

    // A relative path is not accepted as a bookmark: it is removed like the one before, and the
    // failure is logged.
    settings.setValue(SSHConfigBookmarkStore::bookmarkKey, QByteArray("relative/path"));
    EXPECT_EQ(SSHConfigBookmarkStore::resolveBookmarkURL(settings, log), std::nullopt);
    EXPECT_FALSE(settings.contains(SSHConfigBookmarkStore::bookmarkKey));
    EXPECT_TRUE(
        log.snapshot().last().message.startsWith("Failed to resolve SSH config bookmark: "));
}
