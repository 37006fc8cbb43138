#pragma once

#include <QDialog>

class QLabel;

namespace pelicarte {

// The About panel: the application's name, its short version (no build number; an empty line
// when the version is unknown) and the build line, small and grey, with a line of the same look
// when this build cannot update itself. Shown above the other windows.
class AboutPanel : public QDialog {
    Q_OBJECT

public:
    static constexpr int raiseDelayMs = 100;

    explicit AboutPanel(const QString& shortVersion, const QString& buildLine,
                        QWidget* parent = nullptr);

    // Shows a panel for this build and, a moment later, raises and activates every dialog of
    // the application, the panel among them.
    static AboutPanel* showStandard();

    void showUpdatesNotice(const QString& text);

private:
    QLabel* m_updatesNotice = nullptr;
};

} // namespace pelicarte
