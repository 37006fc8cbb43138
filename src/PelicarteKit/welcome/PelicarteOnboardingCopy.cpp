/*
 * Holds the onboarding texts as constants, plus one sentence assembled at run time from the list
 * of assistant names. The constants are initialised at program start, and C++ sets no order for
 * that between source files, so a static initialiser elsewhere must not read them or call
 * manyAssistantsTour().
 */
#include "PelicarteKit/welcome/PelicarteOnboardingCopy.h"

namespace pelicarte {

const QString PelicarteOnboardingCopy::calmCockpitTagline =
    QStringLiteral("Many AI coding sessions, one calm cockpit.");
// The compiler joins the adjacent literals without adding anything between them, so each piece
// must end with its own space where the sentence goes on.
const QString PelicarteOnboardingCopy::welcomeIntro = QStringLiteral(
    "Pelicarte lets you work with many AI coding sessions at the same time, without the mess of "
    "dozens of terminal windows. Take a quick tour to see how it's set up.");
const QString PelicarteOnboardingCopy::manySessionsTour = QStringLiteral(
    "Every conversation you have with a coding assistant shows up in Pelicarte's sidebar. Click "
    "one and that conversation appears in the main view. No chasing terminal tabs.");
// The colors and their meanings are spelled out as plain text, so a change to how the dots are
// colored needs this sentence changed too.
const QString PelicarteOnboardingCopy::statusDotsTour = QStringLiteral(
    "Each session has a colored dot. Green means the assistant is ready for your next message, "
    "orange means it needs your approval, blue means it's working, red means the connection "
    "broke. You always know which one needs you, even with twenty open.");
const QString PelicarteOnboardingCopy::serversTour = QStringLiteral(
    "Add as many servers as you like: your laptop, a development box, a beefy cloud machine. Keep "
    "each assistant signed in where it already runs, and use multiple Claude accounts on the same "
    "server when you need to switch limits.");
// The order here is the order in the tour's sentence. The list must not become empty, since the
// phrase built from it takes the last name unconditionally.
const QStringList PelicarteOnboardingCopy::manyAssistantNames = {
    QStringLiteral("Claude"), QStringLiteral("OpenAI Codex"), QStringLiteral("Google Gemini"),
    QStringLiteral("Qwen"), QStringLiteral("Antigravity")};
const QString PelicarteOnboardingCopy::keepRunningTour = QStringLiteral(
    "Your assistants keep working on the server even when your computer is asleep or your network "
    "drops. When you come back, Pelicarte reconnects automatically. No lost work, no orphan "
    "terminals piling up on your machine.");
const QString PelicarteOnboardingCopy::autoSteerTitle =
    QStringLiteral("Keep the assistant on track");
const QString PelicarteOnboardingCopy::autoSteerBody = QStringLiteral(
    "When a session gets stuck on a question or wanders off, Pelicarte can gently nudge it back "
    "without you having to type. Turn it on in Settings and pick a steering prompt that fits the "
    "project.");
// Both chords are fixed text, not looked up from the actual shortcuts, so rebinding either one
// means editing this sentence as well.
const QString PelicarteOnboardingCopy::doSomethingForMeTour = QStringLiteral(
    "Press Ctrl+D anywhere (Ctrl+Shift+J inside a terminal) to pop a quick capture box. Type a "
    "task, hit Send, and a hidden helper session handles it in the background while you keep "
    "working on whatever you were already doing.");
const QString PelicarteOnboardingCopy::doSomethingForMeSheet = QStringLiteral(
    "Type what you'd like done. Your request goes to a hidden helper session that follows the "
    "breadcrumb + agent-spawn conventions. You can attach to the session from the sidebar any "
    "time.");

// Joins all names but the last, then appends the last with its own separator: A, B, C gives "A, B"
// from mid(0, 2) and then ", and C". The wording suits three names or more; two would read "A, and
// B".
QString PelicarteOnboardingCopy::manyAssistantList() {
    return manyAssistantNames.mid(0, manyAssistantNames.size() - 1).join(QStringLiteral(", ")) +
           QStringLiteral(", and ") + manyAssistantNames.last();
}

const QString& PelicarteOnboardingCopy::manyAssistantsTour() {
    // Being a local static, the text is assembled at the first call, when the names are in place,
    // and C++ guarantees a single initialisation even with concurrent callers. The returned
    // reference stays valid until static destruction at exit.
    static const QString text =
        QStringLiteral("Pelicarte isn't limited to one assistant. It manages your sessions with ") +
        manyAssistantList() +
        QStringLiteral(" side by side. Sign in with each one and pick whichever fits the task.");
    return text;
}

} // namespace pelicarte
