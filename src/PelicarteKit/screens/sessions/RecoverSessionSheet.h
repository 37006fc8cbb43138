#pragma once

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/tmux/KCRScriptParser.h"

#include <QDialog>
#include <QUuid>

#include <optional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QProgressBar;
class QStackedWidget;

namespace pelicarte {

class SessionRecoveryAsking;
class WindowEventBus;

// The saved conversations of one server, listed by the session recovery; the chosen one
// is resumed in a fresh terminal, which the window then shows. Window-modal; it loads once per
// presentation and never talks to a server itself.
class RecoverSessionSheet : public QDialog {
    Q_OBJECT

public:
    RecoverSessionSheet(SessionRecoveryAsking& recovery, WindowEventBus& windowEvents,
                        QUuid serverId, std::optional<QUuid> preferredWorkspaceId,
                        QWidget* parent = nullptr);
    ~RecoverSessionSheet() override;

    // The resume button's action: resumes the selected conversation in a new terminal.
    void resume();

    // For the sidebar and the tests.
    const std::optional<QString>& selectedId() const { return m_selectedId; }
    bool isResuming() const { return m_isResuming; }
    const std::optional<QString>& resumeError() const { return m_resumeError; }
    QListWidget* list() const { return m_list; }
    QLabel* messageTitle() const { return m_messageTitle; }
    QLabel* messageBody() const { return m_messageBody; }
    QLabel* footerError() const { return m_footerText; }
    QPushButton* resumeButton() const { return m_resume; }
    QPushButton* cancelButton() const { return m_cancel; }
    bool isLoading() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Phase { loaded, failed, loading, helpersMissing };

    QWidget* buildHeader();
    QWidget* buildContent();
    QWidget* buildFooter();
    QCoro::Task<void> load(CancellationToken cancellation);
    QCoro::Task<void> runResume(KCRScriptParser::Entry entry);
    void showLoaded(QList<KCRScriptParser::Entry> entries);
    void showMessage(const QString& symbol, const QString& title, const QString& body);
    void addRow(const KCRScriptParser::Entry& entry);
    void elideSubtitles();
    void paintRowAsSelected(QListWidgetItem* item, bool selected);
    void setResuming(bool resuming);
    void setResumeError(std::optional<QString> error);
    void updateResumeButton();

    SessionRecoveryAsking& m_recovery;
    WindowEventBus& m_windowEvents;
    const QUuid m_serverId;
    const std::optional<QUuid> m_preferredWorkspaceId;
    Phase m_phase = Phase::loading;
    QList<KCRScriptParser::Entry> m_entries;
    std::optional<QString> m_selectedId;
    bool m_isResuming = false;
    std::optional<QString> m_resumeError;
    TaskHandle m_loading;
    bool m_loadStarted = false;

    QStackedWidget* m_content;
    QWidget* m_loadingPage;
    QWidget* m_messagePage;
    QLabel* m_messageIcon;
    QLabel* m_messageTitle;
    QLabel* m_messageBody;
    QListWidget* m_list;
    QLabel* m_footerIcon;
    QLabel* m_footerText;
    QPushButton* m_cancel;
    QPushButton* m_resume;
    QProgressBar* m_resumeProgress;
};

} // namespace pelicarte
