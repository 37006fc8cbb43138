#pragma once

#include "PelicarteCore/model/AgentKind.h"
#include "PelicarteCore/model/SystemClock.h"
#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteCore/status/AwaitingState.h"
#include "PelicarteKit/screens/sessions/QuietRowFrame.h"

#include <QDateTime>

#include <optional>

class QHBoxLayout;
class QLabel;
class QTimer;

namespace pelicarte {

class AgentBadge;
class AttachmentBadge;
class ElidingLabel;
class SocketBadge;
class StatusDot;
class TerminalPreviewButton;

// One live session of a server's list: state, age, agent, socket, last output and who is
// attached. Takes every fact as input; the list reuses it across publications with setInputs, and
// a new output line or state that keeps the row's size lays out nothing beyond the row.
class SessionRow : public QuietRowFrame {
    Q_OBJECT

public:
    struct Inputs {
        TmuxSession session;
        QString displayLabel;
        std::optional<AwaitingState> status;
        AgentKind agentKind = AgentKind::unknown;
        bool showsPeek = true;
        std::optional<QString> peekRawText;
        std::optional<QString> lastOutputLine;
        // Set while the server's states are a snapshot from that time.
        std::optional<QDateTime> staleSince;
        bool operator==(const Inputs&) const = default;
    };
    explicit SessionRow(const Inputs& inputs, const Clock& clock = SystemClock::shared(),
                        QWidget* parent = nullptr);

    // A row out of its list's view draws new inputs once it comes into view (its accessible name
    // and tooltip follow at once).
    void setInputs(const Inputs& inputs);
    const Inputs& inputs() const { return m_inputs; }
    // Draws the inputs kept while out of view, if the row is in view now.
    void drawKept();

    // The word after the glyph, and its colour.
    static QString statusWord(AwaitingState state);
    // The word as shown: a stale one says from when it is.
    static QString shownStatusWord(const Inputs& inputs);
    static QColor statusColor(AwaitingState state);
    static QString rowHelp(const Inputs& inputs);
    // The age item as shown: "• 5m", or empty under a minute (or without a creation time).
    static QString ageText(const std::optional<QDateTime>& createdAt, const QDateTime& now);

    QString shownAge() const;
    // Re-reads the clock and schedules the next turn of the minute.
    void refreshAge();

    StatusDot& statusDot() const { return *m_dot; }
    ElidingLabel& nameLabel() const { return *m_label; }
    AgentBadge& agentBadge() const { return *m_agentBadge; }
    SocketBadge* socketBadge() const { return m_socketBadge; }
    AttachmentBadge& attachmentBadge() const { return *m_attachment; }
    QLabel& statusWordLabel() const { return *m_word; }
    QLabel& tmuxNameLabel() const { return *m_tmuxName; }
    ElidingLabel& lastOutputLabel() const { return *m_lastOutput; }
    TerminalPreviewButton* peekButton() const { return m_peek; }

protected:
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    // The captions' colours, kept readable on the list under the row (and its selection tint).
    void applyCaptionColours();
    QColor captionUnder() const;
    void applyStatusWordColour(const QColor& under);
    // Draws the inputs where they differ from those drawn.
    void draw(const Inputs& drawn);
    // Shows the inputs, setting again only what differs from previous (everything without one).
    void applyInputs(const Inputs* previous);
    void describe();
    void applyStatusWord();
    void applySocketBadge();

    Inputs m_inputs;
    // What the row draws while it holds newer inputs out of view.
    std::optional<Inputs> m_drawn;
    const Clock& m_clock;
    QHBoxLayout* m_firstLine = nullptr;
    StatusDot* m_dot = nullptr;
    ElidingLabel* m_label = nullptr;
    AgentBadge* m_agentBadge = nullptr;
    SocketBadge* m_socketBadge = nullptr;
    QLabel* m_word = nullptr;
    QLabel* m_age = nullptr;
    QLabel* m_tmuxName = nullptr;
    ElidingLabel* m_lastOutput = nullptr;
    TerminalPreviewButton* m_peek = nullptr;
    AttachmentBadge* m_attachment = nullptr;
    QTimer* m_ageTimer = nullptr;
};

} // namespace pelicarte
