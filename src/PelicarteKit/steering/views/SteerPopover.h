#pragma once

#include "PelicarteCore/model/PerSessionSteeringConfig.h"
#include "PelicarteCore/model/SteeringPrompt.h"

#include <QFrame>
#include <QPointer>
#include <QUuid>

#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace pelicarte {

class ManageSteeringPromptsSheet;
class SignInOpening;
class SteeringAsking;
class SteeringReading;
class SteeringPane;

// The panel under a pane's steering button that sets up steering for its session: mode, prompt
// from the library and extra instructions. Every change is saved at once, keeping the session's
// context note. Its fields load when it shows, when the prompt library closes, and when the
// session's stored settings change under it, so a stale copy never overwrites the model.
class SteerPopover : public QFrame {
    Q_OBJECT

public:
    struct Session {
        QUuid serverId;
        QString sessionName;
        std::optional<QString> socketName;
    };
    static constexpr int idealWidth = 400;

    SteerPopover(const SteeringReading& steering, SteeringAsking& asking, SignInOpening& signIn,
                 Session session, QWidget* parent = nullptr);

    // Opens under the anchor for a pane's session; closes and deletes itself when done.
    static QWidget* makeForPane(const SteeringPane& pane, QWidget* anchor);
    void showUnder(QWidget& anchor);

    void hydrateLocalsFromModel();
    void pushChanges();

    QString steeringKey() const;
    std::optional<SteeringPrompt> selectedPrompt() const;

    SteeringMode localMode() const { return m_localMode; }
    const std::optional<QUuid>& localPromptId() const { return m_localPromptId; }
    const QString& localExtras() const { return m_localExtras; }

    QPushButton& modeButton(SteeringMode mode) const;
    QComboBox& promptPicker() const { return *m_picker; }
    QPushButton& manageButton() const { return *m_manage; }
    QPlainTextEdit& extrasEditor() const { return *m_extras; }
    QPushButton& doneButton() const { return *m_done; }
    QWidget& signInRow() const { return *m_signInRow; }
    QPushButton& signInButton() const { return *m_signIn; }
    QLabel& warning() const { return *m_warning; }
    QLabel& errorLine() const { return *m_error; }
    QProgressBar& spinner() const { return *m_spinner; }
    ManageSteeringPromptsSheet* librarySheet() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildTitle();
    QWidget* buildSignIn();
    QWidget* buildMode();
    QWidget* buildPrompt();
    QWidget* buildExtras();
    QWidget* buildButtons();
    void followModel();
    void fillPicker(const QList<SteeringPrompt>& prompts);
    void showLocals();
    void renderWarning();
    void openLibrary();
    PerSessionSteeringConfig storedOrDefault() const;

    const SteeringReading& m_steering;
    SteeringAsking& m_asking;
    Session m_session;
    SignInOpening& m_signInOpening;
    SteeringMode m_localMode = SteeringMode::off;
    std::optional<QUuid> m_localPromptId;
    QString m_localExtras;
    // Set while the fields are written from the model, so they save nothing.
    bool m_hydrating = false;
    QPointer<QWidget> m_anchor;

    QProgressBar* m_spinner = nullptr;
    QWidget* m_signInRow = nullptr;
    QPushButton* m_signIn = nullptr;
    std::array<QPushButton*, allSteeringModes.size()> m_modeButtons{};
    QComboBox* m_picker = nullptr;
    QPushButton* m_manage = nullptr;
    QPlainTextEdit* m_extras = nullptr;
    QLabel* m_warning = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_done = nullptr;
    QPointer<ManageSteeringPromptsSheet> m_library;
};

} // namespace pelicarte
