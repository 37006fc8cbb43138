/*
 * Turns raw error text into a diagnostic with a category, a message and a suggested action.
 * translate() first looks for a keyring failure, then walks an ordered table whose first matching
 * row wins, and falls back to the table's last row. Most rows look for fragments in the lowered
 * text, while the tmux row examines it line by line. The raw text is kept as the technical detail
 * in every case.
 */
#include "PelicarteCore/diagnostics/ConnectionDiagnostics.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

namespace pelicarte::ConnectionDiagnostics {

namespace {

using Category = ConnectionFailureCategory;

// One rule of the table. The matcher gets the text both lowered and as it came; the message and
// action are UTF-8 literals, decoded in translate().
struct Row {
    std::function<bool(const QString& lowered, const QString& raw)> matches;
    Category category;
    const char* message;
    const char* action;
};

// The comparison is case-sensitive and the callers pass lowered text, so a fragment with a capital
// letter would never match.
bool containsAny(const QString& text, const QList<const char*>& fragments) {
    for (const char* fragment : fragments)
        if (text.contains(QString::fromUtf8(fragment)))
            return true;
    return false;
}

// The list is captured by value, because the matcher stays in the static table long after the call
// that built it.
auto anyOf(const QList<const char*>& fragments) {
    return [fragments](const QString& lowered, const QString&) {
        return containsAny(lowered, fragments);
    };
}

// Order matters, as a text may fit several rows: "connection reset during handshake" is told as a
// dropped connection because that row stands before the handshake one. A narrower rule therefore
// belongs above a broader one. The array size must equal the number of rows: a larger size would
// add an empty row at the end, and translate() would take that one as its fallback.
const std::array<Row, 13>& rows() {
    static const std::array<Row, 13> table{{
        {anyOf({"name or service not known", "nodename nor servname", "could not resolve"}),
         Category::unreachable, "We couldn't find that server's address.",
         "Double-check the hostname you entered. If your server is on a private network, make "
         "sure Tailscale or your VPN is on."},
        {anyOf({"connection refused"}), Category::unreachable,
         "The server is up but isn't accepting SSH connections.",
         "Check that SSH is running on the server and that the port number matches."},
        {anyOf({"network is unreachable", "no route to host"}), Category::unreachable,
         "Your device can't reach the server's network.",
         "Check your internet connection. If the server is on Tailscale or a VPN, make sure "
         "that's connected too."},
        {anyOf({"operation timed out", "connection timed out"}), Category::unreachable,
         "The server didn't respond in time.",
         "It may be down or a firewall may be blocking us. Try again in a minute, or check the "
         "server's status."},
        {anyOf({"incorrect password", "wrong password"}), Category::authenticationFailed,
         "The password didn't match.",
         "Try entering it again. After three wrong tries some servers temporarily lock the "
         "account."},
        {[](const QString& lowered, const QString&) {
             // "Permission denied (publickey)." stops here, while "Permission denied
             // (publickey,password)." also names the password and goes on to the general login row
             // below.
             return lowered.contains(QLatin1String("publickey")) &&
                    !lowered.contains(QLatin1String("password"));
         },
         Category::authenticationFailed, "The server didn't accept this key.",
         "Install this device's public key on the server again, or choose a different sign-in "
         "method."},
        {anyOf({"permission denied", "authentication failed", "allauthenticationoptionsfailed",
                "all authentication options", "invalidcredentials", "invalid credentials",
                "userauthfailure", "unable to authenticate", "no supported authentication",
                "authentication method"}),
         Category::authenticationFailed, "The server didn't accept the login.",
         "Check that the username matches and that this device's key (or the password you "
         "entered) is accepted by the server. See Settings \u25B8 Diagnostics for the exact "
         "error."},
        {anyOf({"reset by peer", "connection reset", "econnreset", "broken pipe",
                "connection closed", "unexpected eof"}),
         Category::unreachable, "The connection dropped before it finished.",
         "This is usually a flaky network or VPN. Try again, and if the server is reachable "
         "another way (Tailscale, local network), use that address."},
        {anyOf({"host key verification failed", "remote host identification has changed"}),
         Category::hostKeyMismatch,
         "The server's fingerprint has changed since the last time we connected.",
         "This usually means the server was rebuilt or reinstalled. It can also be a sign that "
         "something is wrong. Confirm with the server's owner before you continue."},
        {[](const QString& lowered, const QString&) {
             // "host key" alone is too broad, so it counts only together with "not yet known";
             // either of the other two fragments is enough by itself.
             return containsAny(lowered, {"authenticity", "can't be established"}) ||
                    (lowered.contains(QLatin1String("host key")) &&
                     lowered.contains(QLatin1String("not yet known")));
         },
         Category::hostKeyUnknown, "This is the first time we're connecting to this server.",
         "Confirm the fingerprint shown matches what the server's owner gave you, then "
         "continue."},
        {anyOf({"handshake"}), Category::timeoutDuringHandshake,
         "We reached the server but couldn't complete the secure handshake.",
         "The server may be running a very old or non-standard SSH version. Try again, or "
         "contact the server's owner."},
        {[](const QString&, const QString& raw) { return indicatesMissingTmux(raw); },
         Category::remoteCommandFailed, "tmux isn't installed on the server.",
         "Pelicarte uses tmux to run and watch your sessions. Install it on the server \u2014 for "
         "example `apt install tmux` or `brew install tmux` \u2014 then try again."},
        // Anything else.
        {nullptr, Category::other, "We couldn't finish connecting to the server.",
         "Open Settings \u25B8 Diagnostics to see the exact error \u2014 you can copy it to "
         "share. If you can reach the server another way (Tailscale, local network), try that "
         "address."},
    }};
    return table;
}

// The code point ending just before `index`, or the one starting at it.
char32_t codePointBefore(const QString& text, qsizetype index) {
    const QChar unit = text.at(index - 1);
    // A character outside the basic plane takes two UTF-16 units, which are joined so that it can
    // be classified as a whole; an unpaired surrogate is returned as it is. The index must be at
    // least 1.
    if (unit.isLowSurrogate() && index >= 2 && text.at(index - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(index - 2), unit);
    return unit.unicode();
}

// The mirror image of codePointBefore(); the index must be below the text's size.
char32_t codePointAt(const QString& text, qsizetype index) {
    const QChar unit = text.at(index);
    if (unit.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text.at(index + 1));
    return unit.unicode();
}

// Finds "tmux" as a word of its own, with no letter or digit on either side: "bash: tmux: command"
// has it, "tmuxinator" and "libtmux" don't. An unsuitable hit doesn't end the search, so
// "tmuxinator needs tmux" is still found at its second place. The line must already be lowered.
bool namesTmux(const QString& line) {
    const QLatin1String word("tmux");
    for (qsizetype at = line.indexOf(word); at >= 0; at = line.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        const bool freeBefore = at == 0 || !QChar::isLetterOrNumber(codePointBefore(line, at));
        const bool freeAfter =
            end == line.size() || !QChar::isLetterOrNumber(codePointAt(line, end));
        if (freeBefore && freeAfter)
            return true;
    }
    return false;
}

bool beginsWithShellPrefix(const QString& line) {
    qsizetype start = 0;
    while (start < line.size() && (line.at(start) == u' ' || line.at(start) == u'\t'))
        ++start;
    const QStringView rest = QStringView(line).mid(start);
    for (const char* prefix : {"bash:", "zsh:", "sh:", "dash:", "ash:", "ksh:", "fish:"})
        if (rest.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

// Splits at line feeds, but a CR LF pair stays one character and does not split.
QStringList linesOf(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\n' && (i == 0 || text.at(i - 1) != u'\r')) {
            lines << text.mid(start, i - start);
            start = i + 1;
        }
    }
    // The rest after the last split is added even when empty, so "a\nb" gives two lines, "a\n"
    // gives "a" and an empty one, and an empty text gives one empty line.
    lines << text.mid(start);
    return lines;
}

// A keyring that could not be opened is no network fault, and its reason may well contain a
// network table's words (a refused bus socket), so it is told first.
std::optional<ConnectionDiagnostic> keyringFailure(const QString& rawText) {
    const QString prefix = QString::fromUtf8(keyringFailurePrefix);
    // The prefix may stand anywhere in the text and in any case, so wording put before it doesn't
    // hide the failure.
    const qsizetype at = rawText.indexOf(prefix, 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    // Only the rest of the prefix's own line is the reason; later lines stay in the technical
    // detail.
    QString reason = rawText.mid(at + prefix.size()).section(QLatin1Char('\n'), 0, 0).trimmed();
    // The message goes on with its own full stop, so "locked..." is cut to "locked" first. A
    // reason made of dots alone ends up empty and gets the substitute below.
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    if (reason.isEmpty())
        reason = QStringLiteral("it gave no reason");
    return ConnectionDiagnostic{
        Category::other,
        prefix + reason +
            QStringLiteral(
                ". Unlock it, or start a keyring such as GNOME Keyring, then try again."),
        QStringLiteral("Pelicarte keeps saved passwords and imported keys only in your keyring. A "
                       "server that signs in with this device's key doesn't need one."),
        rawText,
        std::nullopt,
        std::nullopt};
}

} // namespace

// The word and the complaint must share a line, so a missing other program doesn't count just
// because tmux is mentioned elsewhere. A bare "not found" is weak evidence and needs a shell
// prefix: "sh: 1: tmux: not found" counts, "tmux session not found" doesn't.
bool indicatesMissingTmux(const QString& rawText) {
    for (const QString& line : linesOf(rawText.toLower())) {
        if (!namesTmux(line))
            continue;
        if (line.contains(QLatin1String("command not found")) ||
            line.contains(QLatin1String("unknown command")) ||
            (line.contains(QLatin1String("not found")) && beginsWithShellPrefix(line)))
            return true;
    }
    return false;
}

ConnectionDiagnostic translate(const QString& rawText) {
    if (std::optional<ConnectionDiagnostic> keyring = keyringFailure(rawText))
        return *std::move(keyring);
    const QString lowered = rawText.toLower();
    const auto& table = rows();
    // The search stops before the last row, whose matcher is empty and would throw if called. When
    // nothing matches, find_if returns that end position, which is the fallback row itself, so row
    // can always be dereferenced.
    const auto row = std::find_if(table.begin(), table.end() - 1, [&](const Row& candidate) {
        return candidate.matches(lowered, rawText);
    });
    // Host and port stay unset, as the text alone doesn't supply them here; withEndpoint() can add
    // them to a copy.
    return ConnectionDiagnostic{row->category,
                                QString::fromUtf8(row->message),
                                QString::fromUtf8(row->action),
                                rawText,
                                std::nullopt,
                                std::nullopt};
}

} // namespace pelicarte::ConnectionDiagnostics
