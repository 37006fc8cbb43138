/*
 * Checks how an utterance is split into the text to keep and the actions to carry out. processed()
 * runs the processor on finished speech, with the default phrases unless a test brings its own,
 * and result() builds the value to compare with. Text and actions are compared together, so the
 * right actions in the wrong order fail too. Pausing and resuming go through a separate function
 * that looks at the utterance as a whole.
 */
#include "DictationKit/commands/VoiceCommandProcessor.h"

#include <gtest/gtest.h>

using namespace dictation;
using Action = VoiceCommandAction::Kind;

namespace {

// Serves only actions that carry nothing but their kind. Those with a symbol or an application
// name are written out where they are needed.
VoiceCommandResult result(const QString& text, const QList<Action>& kinds) {
    VoiceCommandResult r{text, {}};
    for (Action kind : kinds)
        r.actions.append(VoiceCommandAction::plain(kind));
    return r;
}

VoiceCommandResult processed(const QString& text,
                             const VoiceCommandPhrases& phrases = VoiceCommandPhrases::defaults()) {
    return VoiceCommandProcessor::process(text, true, phrases);
}

} // namespace

TEST(VoiceCommandProcessor, RecognisesOnlyWholeControlPhrases) {
    struct Case {
        QString utterance;
        std::optional<TranscriptionControl> expected;
    };
    // Outer spaces and one closing mark are ignored: "Please pause, " loses its space and comma
    // and matches, but "pause dictation.." still has a full stop left and does not. "Resume" is
    // enough alone, "pause" is not.
    const QList<Case> cases{
        {"Please pause.", TranscriptionControl::pause},
        {"  Pause dictation  ", TranscriptionControl::pause},
        {"Please pause, ", TranscriptionControl::pause},
        {"Resume!", TranscriptionControl::resume},
        {"pause", std::nullopt},
        {"resume dictation please", std::nullopt},
        {"pause dictation..", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoiceCommandProcessor::transcriptionControl(c.utterance), c.expected)
            << c.utterance.toStdString();
}

TEST(VoiceCommandProcessor, PeelsCommandsOffTheEndInSpokenOrder) {
    struct Case {
        QString text;
        VoiceCommandResult expected;
    };
    // In "fix the parser delete word send" the last command is found first, yet the deletion must
    // be listed before Return, as it was spoken. "hello world. Send." keeps the full stop that
    // belongs to the remaining text. "resend" ends in a command's letters but not in its word, and
    // "send the report" has the word in the wrong place.
    const QList<Case> cases{
        {"hello world send", result("hello world", {Action::pressReturn})},
        {"hello world. Send.", result("hello world.", {Action::pressReturn})},
        {"fix the parser delete word send",
         result("fix the parser", {Action::deleteWord, Action::pressReturn})},
        {"send", result("", {Action::pressReturn})},
        {"Delete sentence.", result("", {Action::deleteSentence})},
        {"resend", result("resend", {})},
        {"sender", result("sender", {})},
        {"send the report", result("send the report", {})},
        {"caf\u00e9 au lait send", result("caf\u00e9 au lait", {Action::pressReturn})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(processed(c.text), c.expected) << c.text.toStdString();
}

TEST(VoiceCommandProcessor, UnfinishedSpeechCarriesNoCommands) {
    EXPECT_EQ(VoiceCommandProcessor::process("send", false, VoiceCommandPhrases::defaults()),
              result("send", {}));
    // Keyboard commands are held back as well, not only the phrases from the list.
    EXPECT_EQ(
        VoiceCommandProcessor::process("press escape", false, VoiceCommandPhrases::defaults()),
        result("press escape", {}));
}

TEST(VoiceCommandProcessor, TakesTheUsersPhrasesLongestFirst) {
    const VoiceCommandPhrases phrases{"send, submit it", "delete word", "delete sentence"};
    QStringList order;
    for (const auto& entry : phrases.entries())
        order.append(entry.phrase);
    // A comma separates alternatives for one action. The entries run by length, here 15, 11, 9 and
    // 4 characters, so that a short phrase cannot match where it is merely the tail of a longer
    // one.
    EXPECT_EQ(order, QStringList({"delete sentence", "delete word", "submit it", "send"}));
    EXPECT_EQ(processed("done submit it", phrases), result("done", {Action::pressReturn}));

    // Blank alternatives must yield no entry, as an empty phrase would match the end of any text.
    const VoiceCommandPhrases none{" , ", "  ", ""};
    EXPECT_TRUE(none.entries().isEmpty());
    EXPECT_EQ(processed("hello send", none), result("hello send", {}));
}

TEST(VoiceCommandProcessor, KeyboardCommandsBecomeOneAction) {
    const VoiceCommandResult slash = processed("press slash");
    EXPECT_EQ(slash, (VoiceCommandResult{"", {{Action::typeLiteral, {}, "/"}}}));
    const VoiceCommandResult app = processed("switch to terminal");
    EXPECT_EQ(app, (VoiceCommandResult{"", {{Action::switchToApp, {}, "terminal"}}}));
    const VoiceCommandResult keys = processed("press command shift t");
    // Must stop the test on failure, since the next lines index the first action.
    ASSERT_EQ(keys.actions.size(), 1);
    EXPECT_EQ(keys.actions[0].kind, Action::pressKey);
    EXPECT_EQ(keys.actions[0].combo.key, KeyboardKey::letter("t"));
    // Recognised with no phrases at all.
    EXPECT_EQ(processed("switch windows back", VoiceCommandPhrases{"", "", ""}).actions,
              QList{VoiceCommandAction::plain(Action::switchWindowsBackward)});
}
