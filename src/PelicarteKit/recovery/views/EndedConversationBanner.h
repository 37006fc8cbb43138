#pragma once

#include "PelicarteKit/ui/PaneAccentBanner.h"

#include <optional>

class QMenu;
class QPushButton;

namespace pelicarte {

class RecoveryPane;

// Over a live terminal whose agent has exited: the ways back into the
// conversation (resume it in this session, for Claude Code on a chosen account,
// or reopen it in a new terminal) and hiding.
class EndedConversationBanner : public PaneAccentBanner {
    Q_OBJECT

public:
    static constexpr int maxErrorLines = 3;

    EndedConversationBanner(RecoveryPane& pane, QWidget* parent = nullptr);

    // The session was sampled as a shell left by an agent, its channel lives and
    // the user has not hidden the banner.
    static bool shouldShow(const RecoveryPane& pane);
    // The resume control's menu, absent for a plain button or none.
    QMenu* resumeMenu() const { return m_resumeMenu; }

private:
    void addResumeControl();
    void fillResumeMenu();
    void showProgressAndError(bool running, const std::optional<QString>& error);

    RecoveryPane& m_pane;
    QPushButton* m_resume = nullptr;
    QMenu* m_resumeMenu = nullptr;
    QPushButton* m_newTerminal = nullptr;
};

} // namespace pelicarte
