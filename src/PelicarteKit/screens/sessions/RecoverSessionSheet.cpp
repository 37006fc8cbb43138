#include "PelicarteKit/screens/sessions/RecoverSessionSheet.h"

#include "PelicarteKit/detached/DetachedConversationRef.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/recovery/SessionRecoveryAsking.h"
#include "PelicarteKit/ui/WindowEventBus.h"

#include "PelicarteCore/tmux/AgentProfile.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

QFont recoverSheetFont(QFont font, qreal scale, QFont::Weight weight = QFont::Normal) {
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(weight);
    return font;
}

QLabel* recoverSheetLabel(const QString& text, QFont font, bool secondary, QWidget* parent) {
    auto* const label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QFrame* recoverSheetDivider(QWidget* parent) {
    auto* const line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

QProgressBar* recoverSheetSpinner(QWidget* parent) {
    auto* const spinner = new QProgressBar(parent);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(40, 6);
    return spinner;
}

constexpr int subtitleRole = Qt::UserRole + 1;

} // namespace

RecoverSessionSheet::RecoverSessionSheet(SessionRecoveryAsking& recovery,
                                         WindowEventBus& windowEvents, QUuid serverId,
                                         std::optional<QUuid> preferredWorkspaceId, QWidget* parent)
    : QDialog(parent), m_recovery(recovery), m_windowEvents(windowEvents), m_serverId(serverId),
      m_preferredWorkspaceId(preferredWorkspaceId) {
    setObjectName(QStringLiteral("recoverSessionSheet"));
    setWindowTitle(tr("Recover session"));
    setMinimumSize(520, 380);
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(recoverSheetDivider(this));
    layout->addWidget(buildContent(), 1);
    layout->addWidget(recoverSheetDivider(this));
    layout->addWidget(buildFooter());
    updateResumeButton();
}

RecoverSessionSheet::~RecoverSessionSheet() {
    m_loading.cancel();
}

QWidget* RecoverSessionSheet::buildHeader() {
    auto* const header = new QWidget(this);
    auto* const layout = new QVBoxLayout(header);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(4);
    layout->addWidget(recoverSheetLabel(
        tr("Recover session"), recoverSheetFont(font(), 1.25, QFont::Bold), false, header));
    auto* const explanation = recoverSheetLabel(
        tr("Pick a saved conversation on this server and open it in a fresh terminal."),
        recoverSheetFont(font(), 0.95), true, header);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    return header;
}

QWidget* RecoverSessionSheet::buildContent() {
    m_content = new QStackedWidget(this);

    m_loadingPage = new QWidget(m_content);
    auto* const loading = new QVBoxLayout(m_loadingPage);
    loading->setSpacing(8);
    loading->addStretch(1);
    loading->addWidget(recoverSheetSpinner(m_loadingPage), 0, Qt::AlignHCenter);
    loading->addWidget(recoverSheetLabel(tr("Looking for saved conversations on the server…"),
                                         recoverSheetFont(font(), 0.85), true, m_loadingPage),
                       0, Qt::AlignHCenter);
    loading->addStretch(1);

    m_messagePage = new QWidget(m_content);
    m_messageIcon = new QLabel(m_messagePage);
    m_messageTitle = recoverSheetLabel(QString(), recoverSheetFont(font(), 1.0, QFont::Bold), false,
                                       m_messagePage);
    m_messageTitle->setObjectName(QStringLiteral("recoverMessageTitle"));
    m_messageBody =
        recoverSheetLabel(QString(), recoverSheetFont(font(), 0.95), true, m_messagePage);
    m_messageBody->setObjectName(QStringLiteral("recoverMessageBody"));
    m_messageBody->setWordWrap(true);
    m_messageBody->setAlignment(Qt::AlignHCenter);
    m_messageBody->setContentsMargins(24, 0, 24, 0);
    auto* const message = new QVBoxLayout(m_messagePage);
    message->setSpacing(12);
    message->addStretch(1);
    message->addWidget(m_messageIcon, 0, Qt::AlignHCenter);
    message->addWidget(m_messageTitle, 0, Qt::AlignHCenter);
    message->addWidget(m_messageBody);
    message->addStretch(1);

    m_list = new QListWidget(m_content);
    m_list->setObjectName(QStringLiteral("recoverSessionList"));
    m_list->setAccessibleName(tr("Saved conversations"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* item, QListWidgetItem* previous) {
                m_selectedId = item ? std::optional(item->data(Qt::UserRole).toString())
                                    : std::optional<QString>();
                paintRowAsSelected(previous, false);
                paintRowAsSelected(item, true);
                updateResumeButton();
            });

    m_content->addWidget(m_loadingPage);
    m_content->addWidget(m_messagePage);
    m_content->addWidget(m_list);
    return m_content;
}

QWidget* RecoverSessionSheet::buildFooter() {
    auto* const footer = new QWidget(this);
    m_footerIcon = new QLabel(footer);
    m_footerIcon->setPixmap(IconCatalogue::icon(QStringLiteral("exclamationmark.triangle.fill"),
                                                QColor(0xFF, 0x95, 0x00), 14)
                                .pixmap(14, 14));
    m_footerText = recoverSheetLabel(QString(), recoverSheetFont(font(), 0.8), true, footer);
    m_footerText->setObjectName(QStringLiteral("recoverResumeError"));
    m_footerText->setWordWrap(true);
    m_footerText->setMaximumHeight(m_footerText->fontMetrics().lineSpacing() * 2);
    m_cancel = new QPushButton(tr("Cancel"), footer);
    m_cancel->setObjectName(QStringLiteral("recoverCancel"));
    m_cancel->setAutoDefault(false);
    m_resume = new QPushButton(tr("Resume in new terminal"), footer);
    m_resume->setObjectName(QStringLiteral("recoverResume"));
    m_resume->setDefault(true);
    m_resume->setMinimumWidth(m_resume->sizeHint().width());
    m_resumeProgress = recoverSheetSpinner(m_resume);
    auto* const inButton = new QHBoxLayout(m_resume);
    inButton->addWidget(m_resumeProgress, 0, Qt::AlignCenter);
    m_resumeProgress->hide();
    setResumeError(std::nullopt);

    auto* const layout = new QHBoxLayout(footer);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    layout->addWidget(m_footerIcon);
    layout->addWidget(m_footerText, 1);
    layout->addStretch(0);
    layout->addWidget(m_cancel);
    layout->addWidget(m_resume);
    // Escape rejects the dialog as Cancel does.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_resume, &QPushButton::clicked, this, &RecoverSessionSheet::resume);
    return footer;
}

bool RecoverSessionSheet::isLoading() const {
    return m_phase == Phase::loading;
}

void RecoverSessionSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (std::exchange(m_loadStarted, true))
        return;
    m_loading = TaskHandle::start([self = QPointer<RecoverSessionSheet>(this)](
                                      CancellationToken cancellation) -> QCoro::Task<void> {
        if (self)
            co_await self->load(std::move(cancellation));
    });
}

QCoro::Task<void> RecoverSessionSheet::load(CancellationToken cancellation) {
    const QPointer<RecoverSessionSheet> self(this);
    QList<KCRScriptParser::Entry> entries;
    std::optional<QString> failure;
    bool helpersMissing = false;
    // Temporaries stay out of the awaited expression: the compiler may destroy them twice.
    const AppModelTaskScope scope = AppModelTaskScope().withCancellation(std::move(cancellation));
    try {
        auto listing = m_recovery.listRecoverableSessions(m_serverId, scope);
        entries = co_await std::move(listing);
    } catch (const CancellationError&) {
        co_return;
    } catch (const TmuxService::RecoverError& error) {
        switch (error.kind()) {
        case TmuxService::RecoverError::Kind::kcrNotInstalled:
            helpersMissing = true;
            break;
        case TmuxService::RecoverError::Kind::transcriptUnavailable:
            failure = tr("Couldn’t read the saved conversation.");
            break;
        case TmuxService::RecoverError::Kind::other:
            failure = error.text();
            break;
        }
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (helpersMissing) {
        m_phase = Phase::helpersMissing;
        showMessage(QStringLiteral("questionmark.circle"), tr("No recovery helper is available"),
                    tr("Pelicarte couldn't find a verified recovery helper for the supported "
                       "assistants on this server. Once one is installed and on PATH, this list "
                       "will populate automatically."));
    } else if (failure) {
        m_phase = Phase::failed;
        showMessage(QStringLiteral("exclamationmark.triangle"), tr("Couldn't load saved sessions"),
                    *failure);
    } else {
        showLoaded(std::move(entries));
    }
    updateResumeButton();
}

void RecoverSessionSheet::showMessage(const QString& symbol, const QString& title,
                                      const QString& body) {
    m_messageIcon->setPixmap(
        IconCatalogue::icon(symbol, palette().color(QPalette::PlaceholderText), 32).pixmap(32, 32));
    m_messageTitle->setText(title);
    m_messageBody->setText(body);
    m_content->setCurrentWidget(m_messagePage);
}

void RecoverSessionSheet::showLoaded(QList<KCRScriptParser::Entry> entries) {
    m_phase = Phase::loaded;
    m_entries = std::move(entries);
    if (m_entries.isEmpty()) {
        showMessage(QStringLiteral("tray"), tr("No saved sessions"),
                    tr("There aren't any saved conversations on the server that can be resumed "
                       "right now. Sessions appear here once they're saved and no longer "
                       "attached."));
        return;
    }
    for (const KCRScriptParser::Entry& entry : std::as_const(m_entries))
        addRow(entry);
    m_content->setCurrentWidget(m_list);
    // The most recent one is selected, so Return resumes it.
    m_list->setCurrentRow(0);
    m_list->setFocus();
    elideSubtitles();
}

void RecoverSessionSheet::addRow(const KCRScriptParser::Entry& entry) {
    const QString agent = AgentProfile::forKind(entry.agentKind).shortLabel;
    auto* const row = new QWidget(m_list);
    auto* const agentLabel =
        recoverSheetLabel(agent, recoverSheetFont(font(), 0.8, QFont::DemiBold), true, row);
    auto* const title = recoverSheetLabel(entry.title, font(), false, row);
    auto* const firstLine = new QHBoxLayout;
    firstLine->setSpacing(6);
    firstLine->addWidget(agentLabel);
    firstLine->addWidget(title, 1);
    auto* const layout = new QVBoxLayout(row);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(2);
    layout->addLayout(firstLine);
    QString spoken = agent + QLatin1Char(' ') + entry.title;
    auto* const item = new QListWidgetItem(m_list);
    if (entry.subtitle) {
        auto* const subtitle =
            recoverSheetLabel(*entry.subtitle, recoverSheetFont(font(), 0.8), true, row);
        subtitle->setObjectName(QStringLiteral("recoverSubtitle"));
        subtitle->setWordWrap(true);
        subtitle->setMaximumHeight(subtitle->fontMetrics().lineSpacing() * 2);
        layout->addWidget(subtitle);
        item->setData(subtitleRole, *entry.subtitle);
        spoken += QStringLiteral(", ") + *entry.subtitle;
    }
    item->setData(Qt::UserRole, entry.sessionId);
    item->setData(Qt::AccessibleTextRole, spoken);
    item->setSizeHint(row->sizeHint());
    m_list->setItemWidget(item, row);
}

// The row's words take the selection's text colour, so they read on its highlight.
void RecoverSessionSheet::paintRowAsSelected(QListWidgetItem* item, bool selected) {
    QWidget* const row = item ? m_list->itemWidget(item) : nullptr;
    if (!row)
        return;
    QPalette colours = m_list->palette();
    if (selected) {
        const QColor text = colours.color(QPalette::HighlightedText);
        QColor secondary = text;
        secondary.setAlphaF(0.75f);
        colours.setColor(QPalette::WindowText, text);
        colours.setColor(QPalette::Text, text);
        colours.setColor(QPalette::PlaceholderText, secondary);
    }
    row->setPalette(colours);
}

// A long subtitle keeps its two lines and loses its middle.
void RecoverSessionSheet::elideSubtitles() {
    for (int index = 0; index < m_list->count(); ++index) {
        QListWidgetItem* const item = m_list->item(index);
        QWidget* const row = m_list->itemWidget(item);
        auto* const subtitle =
            row ? row->findChild<QLabel*>(QStringLiteral("recoverSubtitle")) : nullptr;
        if (!subtitle)
            continue;
        const int width = std::max(40, m_list->viewport()->width() - 16);
        subtitle->setText(subtitle->fontMetrics().elidedText(item->data(subtitleRole).toString(),
                                                             Qt::ElideMiddle, width * 2 - 40));
        item->setSizeHint(QSize(width, row->heightForWidth(width)));
    }
}

bool RecoverSessionSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        elideSubtitles();
    return QDialog::eventFilter(watched, event);
}

void RecoverSessionSheet::updateResumeButton() {
    m_resume->setEnabled(m_selectedId && !m_isResuming && m_phase == Phase::loaded &&
                         !m_entries.isEmpty());
}

void RecoverSessionSheet::setResuming(bool resuming) {
    m_isResuming = resuming;
    m_resume->setText(resuming ? QString() : tr("Resume in new terminal"));
    m_resume->setAccessibleName(tr("Resume in new terminal"));
    m_resumeProgress->setVisible(resuming);
    updateResumeButton();
}

void RecoverSessionSheet::setResumeError(std::optional<QString> error) {
    m_resumeError = std::move(error);
    m_footerIcon->setVisible(m_resumeError.has_value());
    m_footerText->setVisible(m_resumeError.has_value());
    m_footerText->setText(m_resumeError.value_or(QString()));
}

void RecoverSessionSheet::resume() {
    if (!m_selectedId || m_phase != Phase::loaded || m_isResuming)
        return;
    const auto chosen = std::find_if(
        m_entries.cbegin(), m_entries.cend(),
        [this](const KCRScriptParser::Entry& entry) { return entry.sessionId == *m_selectedId; });
    if (chosen == m_entries.cend())
        return;
    setResuming(true);
    setResumeError(std::nullopt);
    // Not the sheet's: a resume started before Cancel still opens its session.
    TaskHandle::start([self = QPointer<RecoverSessionSheet>(this),
                       entry = *chosen](CancellationToken) -> QCoro::Task<void> {
        if (self)
            co_await self->runResume(entry);
    });
}

QCoro::Task<void> RecoverSessionSheet::runResume(KCRScriptParser::Entry entry) {
    const QPointer<RecoverSessionSheet> self(this);
    const QPointer<WindowEventBus> windowEvents(&m_windowEvents);
    const QUuid serverId = m_serverId;
    std::optional<QString> name;
    DetachedConversationRef ref{serverId, std::move(entry)};
    try {
        auto recovery =
            m_recovery.recoverDetachedConversation(std::move(ref), m_preferredWorkspaceId);
        name = co_await std::move(recovery);
    } catch (const std::exception&) {
        if (self)
            setResuming(false);
        co_return;
    }
    if (self)
        setResuming(false);
    if (!name) {
        if (self)
            setResumeError(tr("Couldn't start a new terminal for the recovered session."));
        co_return;
    }
    if (windowEvents)
        Q_EMIT windowEvents->openSession({serverId, *name, std::nullopt, std::nullopt});
    if (self)
        accept();
}

} // namespace pelicarte
