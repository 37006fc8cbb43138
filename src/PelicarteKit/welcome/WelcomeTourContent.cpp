/*
 * Holds the fixed script of the welcome tour as one shared, read-only list. Each entry joins an
 * identifier, a title, a body and the picture to draw beside them. Texts come partly from the
 * shared onboarding copy and partly from literals here, and the last step builds its sentence from
 * the menu path defined above the list.
 */
#include "PelicarteKit/welcome/WelcomeTourContent.h"

#include "PelicarteKit/welcome/PelicarteOnboardingCopy.h"

namespace pelicarte {

// The path below spells this menu name out again, so a rename has to be made in both strings.
const QString WelcomeTourLabels::guidedTourMenuItem = QStringLiteral("Guided Tour");
const QString WelcomeTourLabels::guidedTourHelpPath = QStringLiteral("Help → Guided Tour");

const QList<WelcomeTourStep>& WelcomeTourContent::steps() {
    using Copy = PelicarteOnboardingCopy;
    using Picture = WelcomeTourIllustration;
    // Built at the first call and then reused. It reads guidedTourHelpPath, so call it only once
    // static objects are initialised. Fields are filled by position, and since the first three are
    // all strings, the compiler will not notice two that are swapped. The entries follow the order
    // of WelcomeTourIllustration, one for each value, and no identifier occurs twice; a new step
    // needs its picture value at the matching place.
    static const QList<WelcomeTourStep> list = {
        {QStringLiteral("welcome"), QStringLiteral("Welcome to Pelicarte"), Copy::welcomeIntro,
         Picture::appLogo},
        {QStringLiteral("many-sessions"), QStringLiteral("Many sessions, one window"),
         Copy::manySessionsTour, Picture::manySessions},
        {QStringLiteral("status-dots"), QStringLiteral("Status at a glance"), Copy::statusDotsTour,
         Picture::statusDots},
        {QStringLiteral("workspaces"), QStringLiteral("Group sessions by project"),
         QStringLiteral("Make a workspace for each product or client. Drag sessions into it, and "
                        "your work for that project sits together. Switch from one project to "
                        "another with a click in the sidebar."),
         Picture::workspaces},
        {QStringLiteral("servers"), QStringLiteral("Use your machine or any remote one"),
         Copy::serversTour, Picture::servers},
        {QStringLiteral("many-assistants"),
         QStringLiteral("Works with every major coding assistant"), Copy::manyAssistantsTour(),
         Picture::manyAssistants},
        {QStringLiteral("keep-running"), QStringLiteral("Sessions keep running when you don't"),
         Copy::keepRunningTour, Picture::keepRunning},
        {QStringLiteral("recover"), QStringLiteral("Pick up where you left off"),
         QStringLiteral("Closed a tab by accident? Crashed mid-conversation? Open the Recover "
                        "Session sheet to find saved Claude conversations on the server. One "
                        "click resumes one, even when it lives under a different account on the "
                        "same machine."),
         Picture::recover},
        {QStringLiteral("auto-steer"), Copy::autoSteerTitle, Copy::autoSteerBody,
         Picture::autoSteer},
        {QStringLiteral("quick-capture"), QStringLiteral("Ctrl+D: Do Something For Me"),
         Copy::doSomethingForMeTour, Picture::quickCapture},
        {QStringLiteral("find"), QStringLiteral("Ctrl+F finds any session"),
         QStringLiteral("When you have a lot going on, press Ctrl+F (Ctrl+Shift+S inside a "
                        "terminal) to search across every session — by name, or by what's inside "
                        "the conversation. Great for jumping back to that one thing you were "
                        "doing yesterday."),
         Picture::findAnything},
        {QStringLiteral("all-set"), QStringLiteral("You're all set to begin"),
         QStringLiteral("Once Pelicarte is installed (with cmake --install or from its .deb "
                        "package), open it any time from your applications menu. If you want to "
                        "see this tour again, it's under ") +
             WelcomeTourLabels::guidedTourHelpPath + QStringLiteral(". Happy coding!"),
         Picture::allSet},
    };
    // Callers share this one list, which lives until the program ends, so the reference can be
    // kept.
    return list;
}

} // namespace pelicarte
