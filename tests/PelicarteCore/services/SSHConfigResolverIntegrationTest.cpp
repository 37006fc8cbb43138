/*
 * Takes an ssh configuration from a temporary folder through the reader and then the resolver,
 * which asks ssh for the values in effect. The reader reports what a host's own block says; the
 * resolver adds what ssh would use from elsewhere, and keeps the parsed values if ssh refuses the
 * file.
 */
#include "PelicarteCore/services/SSHConfigReader.h"
#include "PelicarteCore/services/SSHConfigResolver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

TEST(SSHConfigResolver, IncludedHostTakesHostStarValuesFromSsh) {
    QTemporaryDir root;
    const QString config = root.filePath("config");
    writeFile(root.filePath("conf.d/inc.conf"),
              "Host inc\n  HostName 10.1.1.1\n  IdentityFile ~/.ssh/inc_key\n");
    writeFile(config, "Include " + root.filePath("conf.d/*.conf").toUtf8() +
                          "\nHost * \n  User shared\n  Port 2200\n  ProxyJump bastion\n"
                          "Host plain\n");

    const QList<SSHConfigHost> hosts = SSHConfigReader::read(config, root.path());
    // The pattern block names no host, so only inc and plain are listed.
    ASSERT_EQ(hosts.size(), 2);
    EXPECT_EQ(hosts[0].alias, "inc");
    // The user under "Host *" is not merged in by the reader; it arrives with the resolver below.
    EXPECT_EQ(hosts[0].user, std::nullopt);

    const SSHConfigHost resolved = SSHConfigResolver::resolve(hosts[0], config);
    EXPECT_EQ(resolved.hostname, QString("10.1.1.1"));
    EXPECT_EQ(resolved.user, QString("shared"));
    EXPECT_EQ(resolved.port, 2200);
    EXPECT_EQ(resolved.identityFile, QString("~/.ssh/inc_key"));
    EXPECT_TRUE(resolved.usesProxy);

    // Without any IdentityFile, ssh's built-in list is not taken for the user's choice.
    EXPECT_EQ(SSHConfigResolver::resolve(hosts[1], config).identityFile, std::nullopt);
    // A configuration ssh refuses leaves the parsed values.
    writeFile(config, "Host inc\n  NoSuchKeyword yes\n");
    // The result must equal the host as it was parsed, without values left from the earlier
    // resolve.
    EXPECT_EQ(SSHConfigResolver::resolve(hosts[0], config), hosts[0]);
}
