#include "PelicarteKit/screens/sessions/SessionContextEditor.h"

#include "PelicarteKit/dictation/DictationSessionModel.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/preferences/PreferencesReading.h"
#include "PelicarteKit/steering/SteeringAsking.h"
#include "PelicarteKit/steering/SteeringReading.h"
#include "PelicarteKit/storage/StorageNoticesReading.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

QLabel* contextCaption(const QString& text, qreal scale, QWidget* parent) {
    auto* const label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colours.color(QPalette::PlaceholderText));
    label->setPalette(colours);
    return label;
}

} // namespace

SessionContextEditor::SessionContextEditor(Services services, SessionRef ref,
                                           std::unique_ptr<DictationControlling> dictation,
                                           QWidget* parent)
    : QFrame(parent), m_services(std::move(services)), m_ref(std::move(ref)),
      m_cloudDictation(m_services.preferences, m_services.gatewaySession),
      m_dictation(std::move(dictation)) {
    if (!m_dictation)
        m_dictation = std::make_unique<DictationSessionModel>(m_cloudDictation);
    setObjectName(QStringLiteral("sessionContextEditor"));
    setAccessibleName(tr("Session context"));
    setStyleSheet(QStringLiteral(
        "#sessionContextEditor { background: rgba(0, 122, 255, 15); border-radius: 8px; }"));
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    auto* const header = new QHBoxLayout;
    header->setSpacing(6);
    auto* const note = new QLabel(this);
    note->setPixmap(
        IconCatalogue::icon(QStringLiteral("note.text"), palette().color(QPalette::PlaceholderText))
            .pixmap(16, 16));
    header->addWidget(note);
    QLabel* const title = contextCaption(tr("Context"), 0.85, this);
    QFont semibold = title->font();
    semibold.setWeight(QFont::DemiBold);
    title->setFont(semibold);
    header->addWidget(title);
    header->addStretch(1);
    m_micButton = new QToolButton(this);
    m_micButton->setObjectName(QStringLiteral("contextMicButton"));
    m_micButton->setAutoRaise(true);
    connect(m_micButton, &QToolButton::clicked, this, &SessionContextEditor::toggleDictation);
    header->addWidget(m_micButton);
    layout->addLayout(header);

    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(QStringLiteral("contextField"));
    m_field->setAccessibleName(tr("Context"));
    m_field->setPlaceholderText(
        tr("What is this session for? Background that helps you and the assistant…"));
    m_field->setTabChangesFocus(true);
    const int line = m_field->fontMetrics().lineSpacing();
    m_field->setMinimumHeight(line * 2 + 12);
    m_field->setMaximumHeight(line * 10 + 12);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        m_justSaved = false;
        m_saveError.reset();
        render();
    });
    layout->addWidget(m_field);

    m_liveLine = contextCaption({}, 0.8, this);
    m_liveLine->setObjectName(QStringLiteral("contextLiveLine"));
    m_liveLine->setWordWrap(true);
    m_liveLine->setMaximumHeight(m_liveLine->fontMetrics().lineSpacing() * 2 + 2);
    layout->addWidget(m_liveLine);

    auto* const footer = new QHBoxLayout;
    footer->setSpacing(8);
    m_saveButton = new QPushButton(this);
    m_saveButton->setObjectName(QStringLiteral("contextSaveButton"));
    m_saveButton->setIcon(IconCatalogue::icon(QStringLiteral("tray.and.arrow.down"),
                                              palette().color(QPalette::ButtonText)));
    m_saveButton->setAutoDefault(false);
    connect(m_saveButton, &QPushButton::clicked, this, &SessionContextEditor::save);
    footer->addWidget(m_saveButton);
    m_confirmation = new QLabel(this);
    m_confirmation->setObjectName(QStringLiteral("contextConfirmation"));
    m_confirmation->setWordWrap(true);
    footer->addWidget(m_confirmation, 1);
    layout->addLayout(footer);

    // Published values are stored after their subscribers run: render once the write is done.
    const auto later = [this](const auto&) {
        QMetaObject::invokeMethod(
            this, [this] { render(); }, Qt::QueuedConnection);
    };
    m_services.steering.steeringConfigs().subscribe(this, later);
    m_dictation->isRecording().subscribe(this, later);
    m_dictation->partialText().subscribe(this, later);
    render();
}

SessionContextEditor::~SessionContextEditor() {
    m_dictation->cancel();
}

QString SessionContextEditor::text() const {
    return m_field->toPlainText();
}

void SessionContextEditor::setText(const QString& text) {
    m_field->setPlainText(text);
}

QString SessionContextEditor::storedNote() const {
    return m_services.steering.sessionContext(m_ref.serverId, m_ref.sessionName, m_ref.socketName);
}

void SessionContextEditor::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (!std::exchange(m_loaded, true))
        setText(storedNote());
}

void SessionContextEditor::hideEvent(QHideEvent* event) {
    m_dictation->cancel();
    QFrame::hideEvent(event);
}

// "Saved" shows only once the note reached the disk; a failed write shows the model's message.
void SessionContextEditor::save() {
    m_services.steeringAsking.setSessionContext(m_ref.serverId, m_ref.sessionName, m_ref.socketName,
                                                text());
    if (m_services.storageNotices.saveErrorSource() ==
        QLatin1String(SteeringReading::steeringConfigsSaveSource))
        m_saveError = m_services.storageNotices.lastSaveError().get();
    else
        m_justSaved = true;
    render();
}

QString SessionContextEditor::appendingDictation(const QString& text, const QString& phrase) {
    const QString trimmed = phrase.trimmed();
    if (trimmed.isEmpty())
        return text;
    if (text.isEmpty())
        return trimmed;
    if (text.endsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char('\n')))
        return text + trimmed;
    return text + QLatin1Char(' ') + trimmed;
}

void SessionContextEditor::toggleDictation() {
    m_dictation->toggle([self = QPointer<SessionContextEditor>(this)](const QString& phrase) {
        if (self)
            self->setText(appendingDictation(self->text(), phrase));
    });
}

void SessionContextEditor::render() {
    const QString stored = storedNote();
    const bool matches = text() == stored;
    m_saveButton->setText(stored.isEmpty() ? tr("Save context") : tr("Update context"));
    m_saveButton->setEnabled(!matches);

    const bool saved = matches && m_justSaved;
    const bool failed = matches && m_saveError.has_value();
    m_confirmation->setVisible(saved || failed);
    m_confirmation->setText(saved ? tr("Saved") : m_saveError.value_or(QString()));
    m_confirmation->setProperty("symbolName", saved ? QStringLiteral("checkmark.circle.fill")
                                                    : QStringLiteral("exclamationmark.triangle"));
    m_confirmation->setStyleSheet(saved ? QStringLiteral("color: #34c759;")
                                        : QStringLiteral("color: #ff3b30;"));

    const bool recording = m_dictation->isRecording().get();
    m_micButton->setIcon(IconCatalogue::icon(
        recording ? QStringLiteral("mic.fill") : QStringLiteral("mic"),
        recording ? QColor(Qt::red) : palette().color(QPalette::PlaceholderText)));
    m_micButton->setProperty("symbolName",
                             recording ? QStringLiteral("mic.fill") : QStringLiteral("mic"));
    const QString help = recording ? tr("Stop dictation") : tr("Dictate context");
    m_micButton->setToolTip(help);
    m_micButton->setAccessibleName(help);
    const QString partial = m_dictation->partialText().get();
    m_liveLine->setText(partial);
    m_liveLine->setVisible(recording && !partial.isEmpty());
}

} // namespace pelicarte
