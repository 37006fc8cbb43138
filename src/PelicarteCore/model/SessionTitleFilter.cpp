/*
 * Decides whether a terminal title tells the user anything beyond the server and account names,
 * and makes titles and launcher session names readable. The comparisons work on trimmed, lowered
 * text, so the private helpers expect their text argument already lowered. isUseful first drops
 * empty titles and selector headings, then whole-title matches, and last looks inside shell
 * prompts.
 */
#include "PelicarteCore/model/SessionTitleFilter.h"

#include "PelicarteCore/model/TextCase.h"

#include <algorithm>
#include <array>

namespace pelicarte::SessionTitleFilter {

namespace {

bool isBraille(QChar c) {
    return c.unicode() >= 0x2800 && c.unicode() <= 0x28FF;
}

// The first non-empty "."-separated label, or the whole text when it has none.
QString firstLabel(const QString& host) {
    // Empty labels are stepped over: ".web.example" moves start from 0 to 1 and gives "web". A
    // text of dots alone runs off the end and is returned whole.
    for (qsizetype start = 0; start < host.size();) {
        const qsizetype dot = host.indexOf(QLatin1Char('.'), start);
        const qsizetype end = dot < 0 ? host.size() : dot;
        if (end > start)
            return start == 0 && end == host.size() ? host : host.sliced(start, end - start);
        start = end + 1;
    }
    return host;
}

// The display name, the host name and the host name's first label, lowered.
using ServerNames = std::array<QString, 3>;

// The caller has lowered serverNames, while the additional names are trimmed and lowered here.
// Blank additional names are skipped so that they cannot match an empty prompt host.
bool namesServer(const QString& text, const ServerNames& serverNames,
                 const QList<QString>& additionalHostnames) {
    if (std::find(serverNames.cbegin(), serverNames.cend(), text) != serverNames.cend())
        return true;
    for (const QString& hostname : additionalHostnames) {
        const QString host = TextCase::lower(hostname.trimmed());
        if (!host.isEmpty() && (text == host || text == firstLabel(host)))
            return true;
    }
    return false;
}

bool isPriorityHeading(const QString& text) {
    static const QString prefix = QStringLiteral("priority ");
    if (!text.startsWith(prefix))
        return false;
    const QStringView rest = QStringView(text).sliced(prefix.size());
    int dots = 0;
    int digits = 0;
    for (const QChar c : rest) {
        if (c == QLatin1Char('.'))
            ++dots;
        else if (c.isNumber())
            ++digits;
        else
            return false;
    }
    // "priority 1.5" passes with one dot and two digits; "priority 1.2.3" fails on its second dot
    // and "priority ." for want of a digit.
    return dots <= 1 && digits > 0;
}

} // namespace

QString clean(const QString& title) {
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty() || !isBraille(trimmed.front()))
        return trimmed;
    // Reached only when the title begins with a Braille character, so Braille further inside a
    // title stays. A title of frames alone moves start to the end and gives an empty string.
    qsizetype start = 0;
    while (start < trimmed.size() && (isBraille(trimmed.at(start)) || trimmed.at(start).isSpace()))
        ++start;
    return trimmed.sliced(start).trimmed();
}

QString friendlyFallback(const QString& sessionName) {
    const QString name = sessionName.trimmed();
    // The 6 here and the 10 below are the prefix lengths and must change with them.
    // "kcssh-ab12-cd34" gives "Untitled tab ab12"; when nothing but hyphens follows the prefix,
    // the raw rest is used instead of a piece.
    if (name.startsWith(QLatin1String("kcssh-"))) {
        const QString rest = name.sliced(6);
        const QList<QString> pieces = rest.split(QLatin1Char('-'), Qt::SkipEmptyParts);
        return QStringLiteral("Untitled tab ") + (pieces.isEmpty() ? rest.left(8) : pieces.first());
    }
    if (name.startsWith(QLatin1String("kcstartup-")))
        return QStringLiteral("Startup tab ") + name.sliced(10).left(8);
    // "kc_web_main_7" splits into four pieces and gives "web main" after the label. With fewer
    // than four pieces the name falls through unchanged.
    if (name.startsWith(QLatin1String("kc_"))) {
        const QList<QString> pieces = name.split(QLatin1Char('_'), Qt::SkipEmptyParts);
        if (pieces.size() >= 4)
            return QStringLiteral("Local kc tab \u2014 ") + pieces.at(1) + QLatin1Char(' ') +
                   pieces.at(2);
    }
    return name;
}

bool isAccountSelectorSeparator(const QString& line) {
    qsizetype start = 0;
    qsizetype end = line.size();
    // U+2500 is the horizontal box-drawing line, so "── Working ──" is reduced to "Working". A
    // line of frames alone leaves an empty text, which matches no heading.
    const auto isFrame = [](QChar c) { return c.isSpace() || c.unicode() == 0x2500; };
    while (start < end && isFrame(line.at(start)))
        ++start;
    while (end > start && isFrame(line.at(end - 1)))
        --end;
    // Lowering keeps an ASCII first letter ASCII: no other one starts a heading.
    if (start < end && line.at(start).unicode() < 0x80 &&
        !QStringView(u"wWrRoOpP").contains(line.at(start)))
        return false;
    const QString text = TextCase::lower(line.sliced(start, end - start));
    return text == QLatin1String("working") || text == QLatin1String("rate limited") ||
           text == QLatin1String("other") || isPriorityHeading(text);
}

bool isUseful(const QString& title, const QString& serverDisplayName, const QString& serverHostname,
              const std::optional<QString>& serverUsername,
              const QList<QString>& additionalHostnames) {
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty() || isAccountSelectorSeparator(trimmed))
        return false;
    const QString text = TextCase::lower(trimmed);
    const QString host = TextCase::lower(serverHostname);
    // The host is lowered before its first label is taken, so "Web.example.com" also matches the
    // title "web".
    const ServerNames serverNames{TextCase::lower(serverDisplayName), host, firstLabel(host)};
    if (namesServer(text, serverNames, additionalHostnames))
        return false;
    // The user name counts only as the whole title; a title that merely contains it stays useful.
    if (serverUsername) {
        const QString user = TextCase::lower(serverUsername->trimmed());
        if (!user.isEmpty() && user == text)
            return false;
    }
    // Splits at the first "@" and ends the host at the next colon: "root@web:~/src" gives "web",
    // which is dropped for the host "web.example.com". A prompt naming some other machine stays
    // useful.
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        // A shell prompt (user@host:path) that names this server says nothing new.
        const QString promptHost = text.sliced(at + 1).section(QLatin1Char(':'), 0, 0);
        if (namesServer(promptHost, serverNames, additionalHostnames))
            return false;
    }
    return true;
}

} // namespace pelicarte::SessionTitleFilter
