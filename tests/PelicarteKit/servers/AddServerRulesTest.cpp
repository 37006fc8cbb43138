/*
 * Checks the rules behind the add-server form with plain values: parsing a port, naming the first
 * bad field, spotting a duplicate host, choosing a display name, wording a failed installation,
 * and deciding when an earlier choice or success no longer holds. Most tests are tables or short
 * lists of inputs with the exact answer expected, so a changed sentence has to be changed here
 * too. Failures are built in place as exception pointers and handed to splitInstallError, which
 * returns a headline and a detail. The sentences for the local computer come from one helper that
 * both error tests use.
 */
#include "PelicarteKit/servers/views/AddServerRules.h"

#include "PelicarteCore/persistence/SecretStoreError.h"
#include "PelicarteCore/ssh/KeyInstaller.h"
#include "PelicarteCore/ssh/SSHError.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pelicarte {
namespace {

using namespace AddServerRules;

// What the sheet says when this computer, named as host, cannot be reached on port: refused,
// silent, or neither.
enum class Reach { refused, silent, unreachable };
// The enumerator's value is the index into the sentences, so both must keep the same order: silent
// is 1 and picks the "didn't answer" text. The host is repeated as the caller wrote it, so
// LOCALHOST stays in capitals.
QString thisComputer(Reach reach, const QString& host, int port) {
    const char* const sentences[] = {
        "This computer (%1) refused the connection on port %2: no SSH server is listening there. "
        "Turn on the SSH server (sshd) on this computer, or check the port number, then try "
        "again.",
        "This computer (%1) didn't answer on port %2. Something is listening there but not "
        "answering as an SSH server would: check the port number, then try again.",
        "Couldn't reach this computer (%1) on port %2. Turn on the SSH server (sshd) on this "
        "computer, then try again."};
    // Each arg call fills the lowest-numbered marker left, so the host must go in before the port.
    return QString::fromUtf8(sentences[static_cast<int>(reach)]).arg(host).arg(port);
}

// Blanks around the number, a leading plus and leading zeros are accepted, so " 22 ", "+22" and
// "022" all give 22. The range is held at both ends: 1 and 65535 pass, 0 and 65536 don't. A blank
// inside, a trailing letter, a lone plus or a number too long for an int gives no port at all, not
// the part that could be read.
TEST(AddServerRulesTest, NormalizedPortTakesWholeNumbersInRange) {
    const std::pair<const char*, std::optional<int>> rows[] = {
        {" 22 ", 22},
        {"+22", 22},
        {"022", 22},
        {"1", 1},
        {"65535", 65535},
        {"0", std::nullopt},
        {"65536", std::nullopt},
        {"-22", std::nullopt},
        {"2 2", std::nullopt},
        {"22a", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"+", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"\n2222\t", 2222},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(normalizedPort(QString::fromUtf8(text)), expected) << text;
}

// Fields are judged in the order host, user name, port, and the first problem wins: with all three
// empty the answer is about the host. A blank port and one out of range get different sentences.
TEST(AddServerRulesTest, FieldReasonNamesTheFirstProblem) {
    const std::pair<ConnectionFields, std::optional<QString>> rows[] = {
        {{" ", "me", "22"}, QStringLiteral("Enter a host to test the connection.")},
        {{"", "", ""}, QStringLiteral("Enter a host to test the connection.")},
        {{"host", " ", "22"}, QStringLiteral("Enter a username.")},
        {{"host", "me", " "}, QStringLiteral("Enter a port (usually 22).")},
        {{"host", "me", "0"}, QStringLiteral("Port must be between 1 and 65535.")},
        {{"host", "me", "70000"}, QStringLiteral("Port must be between 1 and 65535.")},
        {{" host ", " me ", " 2222 "}, std::nullopt},
    };
    for (const auto& [fields, expected] : rows) {
        EXPECT_EQ(connectionFieldReason(fields), expected) << fields.hostname.toStdString();
        // The yes-or-no rule must agree with the reason on every row, or a button could be enabled
        // beside a sentence saying why it can't be used.
        EXPECT_EQ(canRunConnectionTest(fields), !expected.has_value());
    }
}

// The third argument is the id of the server being edited. Its own record is skipped, while an id
// that no saved server has leaves the match standing.
TEST(AddServerRulesTest, DuplicateHostIgnoresCaseSpacesAndTheEditedServer) {
    Server saved;
    saved.id = QUuid::createUuid();
    saved.hostname = QStringLiteral("box.example.com");
    saved.port = 22;
    const QList<Server> servers{saved};
    EXPECT_TRUE(duplicateHostExists(QStringLiteral("  Box.Example.COM "), servers, std::nullopt));
    EXPECT_TRUE(
        duplicateHostExists(QStringLiteral("box.example.com"), servers, QUuid::createUuid()));
    EXPECT_FALSE(duplicateHostExists(QStringLiteral("BOX.example.com"), servers, saved.id));
    EXPECT_FALSE(duplicateHostExists(QStringLiteral("other.example.com"), servers, std::nullopt));
    EXPECT_FALSE(duplicateHostExists(QStringLiteral("   "), servers, std::nullopt));
}

// A name of blanks and tabs counts as empty and gives way to the host; any other name is trimmed
// and kept.
TEST(AddServerRulesTest, DisplayNameFallsBackToTheHost) {
    EXPECT_EQ(resolvedDisplayName(QStringLiteral("  Box  "), QStringLiteral("h")), "Box");
    EXPECT_EQ(resolvedDisplayName(QStringLiteral(" \t "), QStringLiteral("h.example")),
              "h.example");
}

// One failure and the two texts it must become. The host belongs to the row because the same kind
// of error reads differently for this computer and for another machine. An exception pointer lets
// errors of any type share the table.
struct SplitRow {
    std::exception_ptr error;
    QString host;
    QString headline;
    QString detail;
};

// The remote command's output picks the sentence, and the order of the checks matters: "permission
// denied: Read-only fs" holds two known phrases and must get the read-only sentence. The odd
// capitals in "No Space left" hold the matching to ignoring case. Output with no known phrase,
// such as "exit 3", gets the sentence about the refused command.
TEST(AddServerRulesTest, InstallerErrorsTakeTheirCasesHeadline) {
    using E = KeyInstaller::Error;
    const QString notAllowed = QStringLiteral(
        "Signed in, but this account isn't allowed to save a key on the server. Contact whoever "
        "runs the server, or try an account with write access to its home folder.");
    const QString readOnly = QStringLiteral(
        "Signed in, but this server's home directory is read-only, so your key couldn't be "
        "saved. Contact whoever runs the server, or try a different account on it.");
    const QString noFolder = QStringLiteral(
        "Signed in, but the server couldn't create the .ssh folder for this account — its home "
        "folder may be missing or full. Contact whoever runs the server.");
    const QString refusedCommand = QStringLiteral(
        "Signed in successfully, but the server refused the command that adds your key. Confirm "
        "your user can write to ~/.ssh on the server.");
    const std::vector<SplitRow> rows{
        {std::make_exception_ptr(E::authenticationFailed()), "h",
         "The server didn't accept that username and password. Double-check both, then try "
         "again.",
         ""},
        {std::make_exception_ptr(E::unreachable("Connection refused")), "LOCALHOST",
         thisComputer(Reach::refused, "LOCALHOST", 2222), "Connection refused"},
        {std::make_exception_ptr(E::unreachable("Timeout connecting to 127.0.0.1")), "127.0.0.1",
         thisComputer(Reach::silent, "127.0.0.1", 2222), "Timeout connecting to 127.0.0.1"},
        {std::make_exception_ptr(E::unreachable("Connection timed out")), "::1",
         thisComputer(Reach::silent, "::1", 2222), "Connection timed out"},
        {std::make_exception_ptr(E::unreachable("x")), "::1",
         thisComputer(Reach::unreachable, "::1", 2222), "x"},
        {std::make_exception_ptr(E::unreachable("no route")), "Box.Example",
         "Couldn't reach Box.Example on port 2222. Check Wi-Fi or VPN, confirm the server is "
         "online, and try again.",
         "no route"},
        {std::make_exception_ptr(E::remoteCommandFailed("mkdir: Permission denied")), "h",
         notAllowed, "mkdir: Permission denied"},
        {std::make_exception_ptr(E::remoteCommandFailed("Operation not permitted")), "h",
         notAllowed, "Operation not permitted"},
        {std::make_exception_ptr(E::remoteCommandFailed("permission denied: Read-only fs")), "h",
         readOnly, "permission denied: Read-only fs"},
        {std::make_exception_ptr(E::remoteCommandFailed("No Space left")), "h", noFolder,
         "No Space left"},
        {std::make_exception_ptr(E::remoteCommandFailed("Disk quota exceeded")), "h", noFolder,
         "Disk quota exceeded"},
        {std::make_exception_ptr(E::remoteCommandFailed("exit 3")), "h", refusedCommand, "exit 3"},
        {std::make_exception_ptr(E::other("odd")), "h",
         "Something went wrong while installing the key. The technical details below may help.",
         "odd"},
        {std::make_exception_ptr(E::hostKeyChanged("SHA256:a vs SHA256:b")), "h",
         "This server's identity has changed since you last trusted it. If you didn't rebuild or "
         "replace the server, don't continue — this can mean someone is intercepting the "
         "connection.",
         "SHA256:a vs SHA256:b"},
    };
    for (const SplitRow& row : rows) {
        // The port is 2222 for every row, the number written into the expected sentences.
        const auto [headline, detail] = splitInstallError(row.error, row.host, 2222);
        EXPECT_EQ(headline, row.headline) << row.detail.toStdString();
        EXPECT_EQ(detail, row.detail);
    }
}

// Errors that are not the installer's own are worded by a general translation, except that an
// unreachable local computer still gets its own sentences.
TEST(AddServerRulesTest, ConnectionErrorsGoThroughTheTranslation) {
    // The port matches the 2200 inside the SSH errors below, so the error and the call agree on
    // the number to show.
    const auto split = [](const std::exception_ptr& error, const QString& host) {
        return splitInstallError(error, host, 2200);
    };
    const auto mismatch =
        std::make_exception_ptr(SSHError::hostKeyMismatch("SHA256:old", "SHA256:new"));
    const auto [mismatchHeadline, mismatchDetail] = split(mismatch, "h");
    EXPECT_EQ(mismatchHeadline,
              "The server's fingerprint has changed since the last time we connected. This "
              "usually means the server was rebuilt or reinstalled. It can also be a sign that "
              "something is wrong. Confirm with the server's owner before you continue.");
    // The detail is the exception's own text, so it is compared with a second error built from the
    // same fingerprints.
    EXPECT_EQ(mismatchDetail,
              QString::fromUtf8(SSHError::hostKeyMismatch("SHA256:old", "SHA256:new").what()));

    const auto refused = std::make_exception_ptr(
        SSHError::unreachable("h", 2200, QStringLiteral("Connection refused")));
    // The host passed in decides that this is the local computer; the error itself names "h".
    EXPECT_EQ(split(refused, "LocalHost").first, thisComputer(Reach::refused, "LocalHost", 2200));
    // The transport's time-out, which no row of the translation names, and a dropped link.
    const auto silent = std::make_exception_ptr(
        SSHError::unreachable("h", 2200, QStringLiteral("Timeout connecting to 127.0.0.1")));
    EXPECT_EQ(split(silent, "127.0.0.1").first, thisComputer(Reach::silent, "127.0.0.1", 2200));
    const auto dropped = std::make_exception_ptr(
        SSHError::unreachable("h", 2200, QStringLiteral("Connection reset by peer")));
    // A reset connection is neither refused nor timed out, so it falls to the third sentence.
    EXPECT_EQ(split(dropped, "localhost").first,
              thisComputer(Reach::unreachable, "localhost", 2200));
    // The same error as before, now with another host, gets the general wording.
    EXPECT_EQ(split(refused, "box").first,
              "The server is up but refused the connection on port 2200. Confirm the SSH port "
              "number.");
    // "timed out" is tried before "refused".
    const auto both = std::make_exception_ptr(
        SSHError::unreachable("h", 2200, QStringLiteral("connection timed out; refused")));
    EXPECT_EQ(split(both, "box").first,
              "The server took too long to answer. It may be offline, or your network may be "
              "slow.");
    // A saved password the keyring could not give is the keyring's fault, even on this computer.
    const auto keyring = std::make_exception_ptr(
        SecretStoreError(0, QStringLiteral("The Secret Service has no default collection.")));
    // The keyring's message ends with its own full stop, and the sentence goes on after it without
    // adding a second.
    EXPECT_EQ(split(keyring, "localhost").first,
              "Pelicarte couldn't open your keyring: The Secret Service has no default "
              "collection. Unlock it, or start a keyring such as GNOME Keyring, then try again.");
    // An exception of no known kind gets the catch-all headline, and its what() text becomes the
    // detail.
    const auto plain = std::make_exception_ptr(std::runtime_error("something odd"));
    EXPECT_EQ(split(plain, "box"),
              std::make_pair(QStringLiteral("We couldn't finish connecting to the server. Open "
                                            "Settings ▸ Diagnostics to see the exact error — the "
                                            "technical details below may help too."),
                             QStringLiteral("something odd")));
}

// The port is compared as a number with the typed text, so an empty port is a mismatch. With no
// recorded target the answer is to clear, even when the fields look right.
TEST(AddServerRulesTest, AliasChoiceSurvivesHostCaseAndSpacesButNotUserCase) {
    const SSHConfigAliasSelectionTarget target{"box", "Box.Example", "me", 22};
    EXPECT_FALSE(shouldClearSSHConfigAliasSelection(target, {" box.example ", " me ", "22"}));
    EXPECT_TRUE(shouldClearSSHConfigAliasSelection(target, {"box.example", "Me", "22"}));
    EXPECT_TRUE(shouldClearSSHConfigAliasSelection(target, {"box.example", "me", "2222"}));
    EXPECT_TRUE(shouldClearSSHConfigAliasSelection(target, {"box.example", "me", ""}));
    EXPECT_TRUE(shouldClearSSHConfigAliasSelection(std::nullopt, {"box.example", "me", "22"}));
    // An entry whose HostName is blank shows its alias instead, trimmed.
    EXPECT_EQ(sshConfigVisibleHostname(QStringLiteral("  "), QStringLiteral(" alias ")), "alias");
    EXPECT_EQ(sshConfigVisibleHostname(QStringLiteral(" h.example "), QStringLiteral("a")),
              "h.example");
}

// With nothing recorded, nothing can be stale. Blanks around the host and a line break after the
// key are ignored, but host case counts here, unlike in the alias rule: "H" against the recorded
// "h" is stale. An empty key counts as a changed one.
TEST(AddServerRulesTest, InstallSuccessGoesStaleWhenTheDetailsMove) {
    const AutomaticInstallTarget recorded{"h", "me", 22, "ssh-ed25519 AAAA c"};
    EXPECT_FALSE(hasStaleAutomaticInstallSuccess(std::nullopt, {"x", "y", "1"}, "k"));
    EXPECT_FALSE(
        hasStaleAutomaticInstallSuccess(recorded, {" h ", "me", "22"}, "ssh-ed25519 AAAA c\n"));
    EXPECT_TRUE(
        hasStaleAutomaticInstallSuccess(recorded, {"h", "me", "2222"}, "ssh-ed25519 AAAA c"));
    EXPECT_TRUE(hasStaleAutomaticInstallSuccess(recorded, {"h", "me", "22"}, ""));
    EXPECT_TRUE(hasStaleAutomaticInstallSuccess(recorded, {"H", "me", "22"}, "ssh-ed25519 AAAA c"));
}

} // namespace
} // namespace pelicarte
