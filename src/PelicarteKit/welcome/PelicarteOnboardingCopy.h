#pragma once

#include <QString>
#include <QStringList>

namespace pelicarte {

// The onboarding sentences shared by the launch splash, the welcome tour and the "Do Something
// For Me" sheet, word for word, but for the other platform's words ("your Mac", "Cmd-D"), which
// name this computer and its chords instead: the plain one and the one that still works inside a
// focused terminal, where Ctrl+D belongs to the shell.
struct PelicarteOnboardingCopy {
    static const QString calmCockpitTagline;
    static const QString welcomeIntro;
    static const QString manySessionsTour;
    static const QString statusDotsTour;
    static const QString serversTour;
    static const QStringList manyAssistantNames;
    // Built once, on first use, around the assistants' list phrase.
    static const QString& manyAssistantsTour();
    static const QString keepRunningTour;
    static const QString autoSteerTitle;
    static const QString autoSteerBody;
    static const QString doSomethingForMeTour;
    static const QString doSomethingForMeSheet;

private:
    // The names joined with ", " and a serial ", and " before the last one.
    static QString manyAssistantList();
};

} // namespace pelicarte
