#include "PelicarteCore/ssh/CommandShell.h"

#include <gtest/gtest.h>

using namespace pelicarte;

// A script sent Base64-encoded to sh goes to the shell as its own text, so that no decoder or
// second shell starts for it; anything else is sent as it stands, quoted.
TEST(CommandShell, OnlyAWholeDecodableScriptIsSentDecoded) {
    struct Case {
        QString command;
        QByteArray line;
    };
    const QString script = QStringLiteral("printf '%s\\n' \"it's\"");
    const Case cases[] = {
        {QStringLiteral("echo '") + QString::fromLatin1(script.toUtf8().toBase64()) +
             QStringLiteral("' | base64 -d | sh"),
         "pl_run 'printf '\\''%s\\n'\\'' \"it'\\''s\"'\n"},
        {QStringLiteral("echo 'ZWNobyBoaQ==' | base64 -d | sh; echo more"),
         "pl_run 'echo '\\''ZWNobyBoaQ=='\\'' | base64 -d | sh; echo more'\n"},
        {QStringLiteral("echo 'ZWNo*yBoaQ==' | base64 -d | sh"),
         "pl_run 'echo '\\''ZWNo*yBoaQ=='\\'' | base64 -d | sh'\n"},
        {QStringLiteral("echo '") + QString::fromLatin1(QByteArray("echo\0hi", 7).toBase64()) +
             QStringLiteral("' | base64 -d | sh"),
         "pl_run 'echo '\\''ZWNobwBoaQ=='\\'' | base64 -d | sh'\n"},
        {QStringLiteral("echo ' | base64 -d | sh"), "pl_run 'echo '\\'' | base64 -d | sh'\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandShell::commandLine(c.command), c.line) << c.command.toStdString();
}
