/*
 * Turns a spoken utterance into a keyboard command by matching fixed English phrases. The text is
 * lower-cased, then tried as a window cycle, as a switch to an application and last as a key
 * press. The body of a press is looked up first as a symbol to type and only then read as
 * modifiers followed by a key. The lookup tables are built on first use and shared by later calls.
 */
#include "DictationKit/commands/KeyboardShortcutCommands.h"

#include "DictationKit/text/TextTrimming.h"
#include "PelicarteCore/dictation/GraphemeText.h"

#include <QList>
#include <QRegularExpression>

namespace dictation::KeyboardShortcutCommands {
namespace {

using Kind = KeyboardKey::Kind;
using TextTrimming::droppingFinalMark;
using TextTrimming::trimHorizontal;

// Marks that may close an utterance without belonging to the command.
constexpr QStringView sentenceEnds = u".,;!?";

// Both members point at string literals, which live as long as the program, so nothing here is
// owned.
struct SymbolNames {
    const char16_t* symbol;
    QList<const char16_t*> names;
};

// Names must be lower case, as they are looked up by lower-cased text. Symbols are tried before
// keys, so a name that is also in a key table would type the symbol instead of pressing the key.
const QList<SymbolNames>& symbolTable() {
    static const QList<SymbolNames> table{
        {u"/", {u"slash", u"forward slash"}},
        {u"\\", {u"backslash", u"back slash"}},
        {u":", {u"colon"}},
        {u";", {u"semicolon", u"semi colon"}},
        {u".", {u"period", u"dot", u"full stop", u"point"}},
        {u",", {u"comma"}},
        {u"?", {u"question mark"}},
        {u"!", {u"exclamation mark", u"exclamation point", u"bang"}},
        {u"@", {u"at sign", u"at symbol", u"at"}},
        {u"#", {u"hash", u"hashtag", u"pound", u"pound sign", u"number sign"}},
        {u"$", {u"dollar sign", u"dollar"}},
        {u"%", {u"percent", u"percent sign"}},
        {u"^", {u"caret"}},
        {u"&", {u"ampersand", u"and sign"}},
        {u"*", {u"asterisk", u"star"}},
        {u"(", {u"open paren", u"left paren", u"open parenthesis", u"left parenthesis"}},
        {u")", {u"close paren", u"right paren", u"close parenthesis", u"right parenthesis"}},
        {u"-", {u"dash", u"hyphen", u"minus", u"minus sign"}},
        {u"_", {u"underscore", u"under score"}},
        {u"+", {u"plus", u"plus sign"}},
        {u"=", {u"equals", u"equals sign", u"equal sign"}},
        {u"|", {u"pipe", u"vertical bar"}},
        {u"~", {u"tilde"}},
        {u"`", {u"backtick", u"back tick", u"grave", u"grave accent"}},
        {u"[", {u"open bracket", u"left bracket", u"open square bracket", u"left square bracket"}},
        {u"]",
         {u"close bracket", u"right bracket", u"close square bracket", u"right square bracket"}},
        {u"{",
         {u"open brace", u"left brace", u"open curly brace", u"left curly brace",
          u"open curly bracket"}},
        {u"}",
         {u"close brace", u"right brace", u"close curly brace", u"right curly brace",
          u"close curly bracket"}},
        {u"<", {u"less than", u"less than sign", u"open angle bracket", u"left angle bracket"}},
        {u">",
         {u"greater than", u"greater than sign", u"close angle bracket", u"right angle bracket"}},
        {u"\"", {u"double quote", u"quotation mark", u"quote"}},
        {u"'", {u"single quote", u"apostrophe"}},
    };
    return table;
}

// Several words may mean one modifier: "opt", "alt" and "option" all give option.
std::optional<KeyboardModifier> modifierForWord(const QString& word) {
    static const QHash<QString, KeyboardModifier> modifiers{
        {QStringLiteral("command"), KeyboardModifier::command},
        {QStringLiteral("cmd"), KeyboardModifier::command},
        {QStringLiteral("control"), KeyboardModifier::control},
        {QStringLiteral("ctrl"), KeyboardModifier::control},
        {QStringLiteral("shift"), KeyboardModifier::shift},
        {QStringLiteral("option"), KeyboardModifier::option},
        {QStringLiteral("opt"), KeyboardModifier::option},
        {QStringLiteral("alt"), KeyboardModifier::option},
        {QStringLiteral("function"), KeyboardModifier::function},
        {QStringLiteral("fn"), KeyboardModifier::function},
    };
    const auto found = modifiers.constFind(word.toLower());
    return found == modifiers.cend() ? std::nullopt : std::optional(*found);
}

// Keys are lower case with a single space, the form in which keyForTail joins the last two words.
const QHash<QString, Kind>& twoWordKeys() {
    static const QHash<QString, Kind> keys{
        {QStringLiteral("page up"), Kind::pageUp},
        {QStringLiteral("page down"), Kind::pageDown},
        {QStringLiteral("up arrow"), Kind::up},
        {QStringLiteral("down arrow"), Kind::down},
        {QStringLiteral("left arrow"), Kind::left},
        {QStringLiteral("right arrow"), Kind::right},
        {QStringLiteral("forward delete"), Kind::forwardDelete},
    };
    return keys;
}

// A plain "delete" is backspace; deleting forwards takes the two words "forward delete".
const QHash<QString, Kind>& singleWordKeys() {
    static const QHash<QString, Kind> keys{
        {QStringLiteral("escape"), Kind::escape},    {QStringLiteral("esc"), Kind::escape},
        {QStringLiteral("return"), Kind::returnKey}, {QStringLiteral("enter"), Kind::returnKey},
        {QStringLiteral("tab"), Kind::tab},          {QStringLiteral("space"), Kind::space},
        {QStringLiteral("spacebar"), Kind::space},   {QStringLiteral("backspace"), Kind::backspace},
        {QStringLiteral("delete"), Kind::backspace}, {QStringLiteral("left"), Kind::left},
        {QStringLiteral("right"), Kind::right},      {QStringLiteral("up"), Kind::up},
        {QStringLiteral("down"), Kind::down},        {QStringLiteral("home"), Kind::home},
        {QStringLiteral("end"), Kind::end},
    };
    return keys;
}

// "f5" gives 5. A lone "f" has no digits to convert and "f13" is out of range, so both give
// nothing; "f" is then still free to be the letter.
std::optional<int> functionKeyNumber(const QString& word) {
    if (!word.startsWith(u'f'))
        return std::nullopt;
    bool ok = false;
    const int number = word.mid(1).toInt(&ok, 10);
    return ok && number >= 1 && number <= 12 ? std::optional(number) : std::nullopt;
}

// Expects a lower-case word. Names come first, then function keys, then a single letter or digit.
std::optional<KeyboardKey> singleWordKey(const QString& word) {
    if (const auto found = singleWordKeys().constFind(word); found != singleWordKeys().cend())
        return KeyboardKey::plain(*found);
    if (const auto number = functionKeyNumber(word))
        return KeyboardKey::fkey(*number);
    if (pelicarte::GraphemeText::count(word) != 1)
        return std::nullopt;
    // The key is rebuilt from the first code point alone, so a combining accent after it is
    // dropped.
    const char32_t scalar = word.toUcs4().value(0);
    const QString character = QString::fromUcs4(&scalar, 1);
    if (QChar::isLetter(scalar))
        return KeyboardKey::letter(character);
    if (QChar::isNumber(scalar))
        return KeyboardKey::digit(character);
    return std::nullopt;
}

// Two words are tried before one, otherwise "page up" would be taken for the up arrow. Words
// further ahead are ignored: "shift the escape" still gives shift with escape. The tail must not
// be empty.
std::optional<KeyboardKey> keyForTail(const QStringList& tail) {
    if (tail.size() >= 2) {
        const QString lastTwo = (tail[tail.size() - 2] + QChar(u' ') + tail.last()).toLower();
        if (const auto found = twoWordKeys().constFind(lastTwo); found != twoWordKeys().cend())
            return KeyboardKey::plain(*found);
    }
    return singleWordKey(tail.last().toLower());
}

// Leading words are collected as modifiers until one is not a modifier; the rest names the key.
// "command shift t" gives {command, shift} and the tail "t", while "control page up" gives
// {control} and the tail "page up".
std::optional<KeyCombo> parsePressBody(const QString& body) {
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QStringList words = body.split(whitespace, Qt::SkipEmptyParts);
    KeyCombo combo;
    qsizetype index = 0;
    for (; index < words.size(); ++index) {
        const auto modifier = modifierForWord(words[index]);
        if (!modifier)
            break;
        combo.modifiers.insert(*modifier);
    }
    const QStringList tail = words.mid(index);
    // Modifiers alone, as in "command shift", make no combination.
    if (tail.isEmpty())
        return std::nullopt;
    const auto key = keyForTail(tail);
    if (!key)
        return std::nullopt;
    combo.key = *key;
    return combo;
}

// Accepts a symbol's name or the symbol itself as a single character.
std::optional<QString> spokenSymbol(const QString& text) {
    const QString name = trimHorizontal(text).toLower();
    if (name.isEmpty())
        return std::nullopt;
    if (const auto found = spokenSymbols().constFind(name); found != spokenSymbols().cend())
        return *found;
    if (pelicarte::GraphemeText::count(name) != 1)
        return std::nullopt;
    const char32_t scalar = name.toUcs4().value(0);
    // A single letter or digit is left to parsePressBody, so that "press 5" presses the key
    // instead of typing text.
    if (QChar::isLetterOrNumber(scalar) || QChar::isSpace(scalar))
        return std::nullopt;
    return name;
}

// The first match wins, so a longer prefix must stand before a shorter one that it begins with.
std::optional<QString> strippedPrefix(const QString& text,
                                      std::initializer_list<QStringView> prefixes) {
    for (QStringView prefix : prefixes)
        if (text.startsWith(prefix))
            return trimHorizontal(QStringView(text).sliced(prefix.size()));
    return std::nullopt;
}

std::optional<KeyboardShortcutCommand> pressCommand(const QString& body) {
    QString b2 = body;
    // A body of one character keeps its mark, because in "press ." the mark is what was asked for.
    // From two characters on it is punctuation: "slash." becomes "slash".
    if (pelicarte::GraphemeText::count(body) >= 2) {
        const QString dropped = droppingFinalMark(body, sentenceEnds);
        if (dropped.size() != body.size())
            b2 = trimHorizontal(dropped);
    }
    if (auto symbol = spokenSymbol(body); symbol || (symbol = spokenSymbol(b2)))
        return KeyboardShortcutCommand::typeText(*symbol);
    if (auto combo = parsePressBody(b2))
        return KeyboardShortcutCommand::pressKey(std::move(*combo));
    return std::nullopt;
}

} // namespace

// Flattens the rows into one hash from name to symbol. A name listed in two rows would keep the
// symbol of the later one.
const QHash<QString, QString>& spokenSymbols() {
    static const QHash<QString, QString> symbols = [] {
        QHash<QString, QString> built;
        for (const SymbolNames& row : symbolTable())
            for (const char16_t* name : row.names)
                built.insert(QString::fromUtf16(name), QString::fromUtf16(row.symbol));
        return built;
    }();
    return symbols;
}

std::optional<KeyboardShortcutCommand> parse(const QString& utterance) {
    using Command = KeyboardShortcutCommand;
    // The mark is dropped between two trims, since a space may stand on either side of it.
    const QString t =
        trimHorizontal(droppingFinalMark(trimHorizontal(utterance), sentenceEnds)).toLower();
    if (t.isEmpty())
        return std::nullopt;
    // Keeps the final mark that t has lost: "press ." shrinks to "press" in t, which no longer
    // matches a press prefix.
    const QString u = trimHorizontal(utterance).toLower();
    // The whole text must match, so "switch windows now" is not a command.
    if (t == u"please switch windows" || t == u"switch windows")
        return Command::plain(Command::Kind::switchWindowsForward);
    if (t == u"please switch windows backward" || t == u"switch windows backward" ||
        t == u"please switch windows back" || t == u"switch windows back")
        return Command::plain(Command::Kind::switchWindowsBackward);
    // The name comes from t and is thus lower case without its final mark: "Switch to Safari."
    // gives "safari".
    if (const auto app = strippedPrefix(t, {u"please switch to ", u"switch to "}))
        return app->isEmpty() ? std::nullopt : std::optional(Command::switchToApp(*app));
    // The forms with "the" come first; otherwise "press the slash" would leave "the slash", which
    // names no symbol.
    if (const auto body =
            strippedPrefix(u, {u"please press the ", u"please press ", u"press the ", u"press "}))
        return pressCommand(*body);
    return std::nullopt;
}

} // namespace dictation::KeyboardShortcutCommands
