/*
 * Takes a phrase through a fixed chain: a control command off the end, a spoken slash at the
 * front, spoken line breaks, then the final period. Command words are compared in a normal form,
 * so "Stop, dictation." still matches. The later steps work on text whose command is already gone,
 * and each returns its input unchanged when it finds nothing to do. A separate test looks for a
 * resume phrase anywhere in a text.
 */
#include "PelicarteCore/dictation/DictationCommandParser.h"

#include "PelicarteCore/dictation/GraphemeText.h"

#include <QRegularExpression>

namespace pelicarte::DictationCommandParser {
namespace {

// True for the characters that trimming must keep. Symbols such as "+" and "$" are in other
// Unicode categories, so they stay.
bool isNotPunctuation(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return false;
    default:
        return true;
    }
}

QStringList commandForms(const QStringList& words) {
    QStringList forms;
    forms.reserve(words.size());
    for (const QString& word : words)
        forms.append(commandForm(word));
    return forms;
}

// The size test must come first, or sliced() would get a negative start.
bool formsEndWith(const QStringList& forms, const QStringList& phrase) {
    return forms.size() >= phrase.size() && forms.sliced(forms.size() - phrase.size()) == phrase;
}

// Compares whole words, so "resumed dictation" does not contain "resume dictation". A text shorter
// than the phrase never enters the loop.
bool formsContain(const QStringList& forms, const QStringList& phrase) {
    for (qsizetype start = 0; start + phrase.size() <= forms.size(); ++start) {
        if (forms.sliced(start, phrase.size()) == phrase)
            return true;
    }
    return false;
}

// \b and \s must know Unicode: without it «énew line» loses its line break and a no-break space
// is no white space.
const QRegularExpression& newLinePattern() {
    // Takes the white space on both sides and one following mark along: "first, new line. second"
    // becomes "first," and "second" with a bare line break between. The closing \b leaves
    // "newlines" alone.
    static const QRegularExpression pattern(
        QStringLiteral(R"(\s*\b(?:new\s+line|newline)\b[ \t]*[.,!?]?\s*)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

} // namespace

const QList<CommandPhrase>& commandPhrases() {
    using enum DictationVoiceCommand;
    // The words must already be in the form that commandForm gives, lower case without outer
    // punctuation, or they would never match.
    static const QList<CommandPhrase> phrases{
        {{"pause", "dictation"}, pause},   {{"pause", "dictating"}, pause},
        {{"stop", "dictation"}, stop},     {{"stop", "dictating"}, stop},
        {{"end", "dictation"}, stop},      {{"resume", "dictation"}, resume},
        {{"resume", "dictating"}, resume}, {{"continue", "dictation"}, resume},
    };
    return phrases;
}

QString commandForm(const QString& word) {
    return GraphemeText::trimCharacters(word.toLower(), isNotPunctuation);
}

Result stripTrailingCommand(const QString& phrase) {
    const QString trimmed = phrase.trimmed();
    // A blank phrase comes back with its white space untouched; any other result is trimmed.
    if (trimmed.isEmpty())
        return {phrase, std::nullopt};
    const QStringList words = GraphemeText::words(trimmed);
    const QStringList forms = commandForms(words);
    for (const CommandPhrase& row : commandPhrases()) {
        if (formsEndWith(forms, row.words)) {
            // There is one form per word, so the count of matched forms also cuts the original
            // words, which keep their case and punctuation: "Git status, stop dictation." leaves
            // "Git status,". The join puts single spaces between the kept words.
            const QStringList kept = words.first(words.size() - row.words.size());
            return {kept.join(u' ').trimmed(), row.command};
        }
    }
    return {trimmed, std::nullopt};
}

// Turns "Slash, clear the log" into "/clear the log"; white space before the slash word is kept.
QString applyLeadingSlashCommand(const QString& text) {
    qsizetype restStart = 0;
    while (restStart < text.size() && text[restStart].isSpace())
        ++restStart;
    const QStringView rest = QStringView(text).sliced(restStart);
    const qsizetype headEnd = rest.indexOf(u' ');
    // Without a space there is no word to join to the slash, so "slash" alone stays as it is.
    if (rest.isEmpty() || headEnd < 0)
        return text;
    if (commandForm(rest.first(headEnd).toString()) != u"slash")
        return text;
    const QStringView tail = rest.sliced(headEnd + 1);
    const qsizetype wordEnd = tail.indexOf(u' ');
    const QStringView word = wordEnd < 0 ? tail : tail.first(wordEnd);
    // The word is empty when nothing or a second space follows the first one; the text then stays
    // unchanged.
    if (word.isEmpty())
        return text;
    QString result = text.first(restStart);
    result += u'/';
    result += word;
    if (wordEnd >= 0) {
        result += u' ';
        result += tail.sliced(wordEnd + 1);
    }
    return result;
}

QString expandNewLine(const QString& text) {
    if (!newLinePattern().isValid())
        return text;
    QString result = text;
    return result.replace(newLinePattern(), QStringLiteral("\n"));
}

QString stripAutoPeriod(const QString& text) {
    // Looks past trailing blanks, so the period in "done." is found even when a spoken line break
    // follows it.
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == u' ' || text[end - 1] == u'\n' || text[end - 1] == u'\t'))
        --end;
    if (end == 0)
        return text;
    // Only a period right after a letter goes: "Hello." loses it, while "version 2." and "wait..."
    // keep theirs. The first code point decides, so a letter with a combining accent still counts.
    const QStringList chars = GraphemeText::characters(QStringView(text).first(end));
    if (chars.size() < 2 || chars.last() != u"." ||
        !QChar::isLetter(chars[chars.size() - 2].toUcs4().front()))
        return text;
    // Removes just the period; the blanks behind it remain.
    QString result = text;
    return result.remove(end - 1, 1);
}

Result process(const QString& phrase) {
    Result result = stripTrailingCommand(phrase);
    // Runs after the command is cut, when the period before it has become the last one: "Slash
    // clear. Stop dictation." gives "/clear" and stop.
    result.text = stripAutoPeriod(expandNewLine(applyLeadingSlashCommand(result.text)));
    return result;
}

bool containsResume(const QString& text) {
    const QStringList forms = commandForms(GraphemeText::words(text));
    for (const CommandPhrase& row : commandPhrases()) {
        // Pause and stop phrases are passed over, and the resume phrase may stand in mid-sentence.
        if (row.command == DictationVoiceCommand::resume && formsContain(forms, row.words))
            return true;
    }
    return false;
}

} // namespace pelicarte::DictationCommandParser
