/*
 * Splits a finished utterance into text to type and commands to carry out, and recognises the
 * phrases that pause or resume transcription. An utterance that is wholly a keyboard command gives
 * one action and no text. Otherwise the user's phrases are peeled off the end one by one until
 * none matches, and what is left is typed.
 */
#include "DictationKit/commands/VoiceCommandProcessor.h"

#include "DictationKit/commands/KeyboardShortcutCommands.h"
#include "DictationKit/text/TextTrimming.h"
#include "PelicarteCore/dictation/GraphemeText.h"

#include <QSet>

namespace dictation::VoiceCommandProcessor {
namespace {

using TextTrimming::droppingFinalMark;
using TextTrimming::trimHorizontal;

constexpr QStringView finalMarks = u".,;!?";

// The action found and the text before its phrase, in its original case.
struct TailMatch {
    VoiceCommandAction::Kind action;
    QString remaining;
};

// Compares a lower-cased copy without its final mark, but cuts the original text. The entries must
// be lower case, longest first.
std::optional<TailMatch> matchTailCommand(const QString& text,
                                          const QList<VoiceCommandPhrases::Entry>& entries) {
    const QString t0 = trimHorizontal(text);
    if (t0.isEmpty())
        return std::nullopt;
    const QString t1 = droppingFinalMark(t0, finalMarks);
    const QString low = trimHorizontal(t1).toLower();
    for (const VoiceCommandPhrases::Entry& entry : entries) {
        // The phrase is the whole text, so nothing is left to type.
        if (low == entry.phrase)
            return TailMatch{entry.action, {}};
        // The space in front keeps "send" from matching inside "resend".
        if (low.endsWith(u' ' + entry.phrase)) {
            using pelicarte::GraphemeText::count;
            // For "Hello there send." t1 has 16 characters, so 16 - 4 - 1 = 11 are kept: "Hello
            // there". Graphemes are counted because lower-casing a phrase can change its number of
            // code units.
            const qsizetype kept = count(t1) - count(entry.phrase) - 1;
            const qsizetype end = pelicarte::GraphemeText::offsetAfter(t0, kept);
            return TailMatch{entry.action, trimHorizontal(QStringView(t0).first(end))};
        }
    }
    return std::nullopt;
}

// Translates a parsed keyboard command into the engine's action; typeText becomes typeLiteral.
VoiceCommandAction actionFor(const KeyboardShortcutCommand& command) {
    using Kind = VoiceCommandAction::Kind;
    switch (command.kind) {
    case KeyboardShortcutCommand::Kind::pressKey:
        return {Kind::pressKey, command.combo, {}};
    case KeyboardShortcutCommand::Kind::typeText:
        return {Kind::typeLiteral, {}, command.text};
    case KeyboardShortcutCommand::Kind::switchToApp:
        return {Kind::switchToApp, {}, command.text};
    case KeyboardShortcutCommand::Kind::switchWindowsForward:
        return VoiceCommandAction::plain(Kind::switchWindowsForward);
    case KeyboardShortcutCommand::Kind::switchWindowsBackward:
        return VoiceCommandAction::plain(Kind::switchWindowsBackward);
    }
    // Each kind has returned above; this serves only a value outside the enum.
    return VoiceCommandAction::plain(Kind::switchWindowsForward);
}

} // namespace

// The entire utterance must equal a phrase, so dictated text that merely contains one has no
// effect. A bare "resume" counts, a bare "pause" does not.
std::optional<TranscriptionControl> transcriptionControl(const QString& utterance) {
    static const QSet<QString> pausePhrases{
        QStringLiteral("please pause"),
        QStringLiteral("please pause dictation"),
        QStringLiteral("please pause transcription"),
        QStringLiteral("please pause recording"),
        QStringLiteral("pause dictation"),
        QStringLiteral("pause transcription"),
        QStringLiteral("pause recording"),
    };
    static const QSet<QString> resumePhrases{
        QStringLiteral("please resume"),           QStringLiteral("resume"),
        QStringLiteral("please resume dictation"), QStringLiteral("please resume transcription"),
        QStringLiteral("please resume recording"), QStringLiteral("resume dictation"),
        QStringLiteral("resume transcription"),    QStringLiteral("resume recording"),
    };
    const QString phrase =
        trimHorizontal(droppingFinalMark(trimHorizontal(utterance), finalMarks)).toLower();
    if (pausePhrases.contains(phrase))
        return TranscriptionControl::pause;
    if (resumePhrases.contains(phrase))
        return TranscriptionControl::resume;
    return std::nullopt;
}

VoiceCommandResult process(const QString& text, bool speechFinal,
                           const VoiceCommandPhrases& phrases) {
    // Text that is not final passes through unchanged and triggers no command.
    if (!speechFinal)
        return {text, {}};
    if (const auto command = KeyboardShortcutCommands::parse(text))
        return {QString(), {actionFor(*command)}};
    const QList<VoiceCommandPhrases::Entry> entries = phrases.entries();
    VoiceCommandResult result{text, {}};
    // Each match shortens the text, so the loop ends. With the default phrases "hello delete word
    // send" first loses "send", then "delete word", and leaves "hello".
    while (!result.textToType.isEmpty()) {
        auto match = matchTailCommand(result.textToType, entries);
        if (!match)
            break;
        result.textToType = std::move(match->remaining);
        // Matches are found from the end backwards; prepending restores the spoken order.
        result.actions.prepend(VoiceCommandAction::plain(match->action));
    }
    return result;
}

} // namespace dictation::VoiceCommandProcessor
