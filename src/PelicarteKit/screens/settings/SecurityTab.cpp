/*
 * Builds the page that shows this computer's public key and copies it to the clipboard. The key
 * comes from the service as an observable value: the constructor builds the card around the
 * current one, then subscribes so that later keys reach the key box, the button and the stored
 * text through one method. Copying reads the stored text rather than the box, so the button does
 * not copy the placeholder shown while there is no key. The button's label follows a flag that a
 * scheduled callback resets.
 */
#include "PelicarteKit/screens/settings/SecurityTab.h"

#include "PelicarteKit/account/DeviceKeyService.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/settings/CardRow.h"
#include "PelicarteKit/screens/settings/SettingsCard.h"
#include "PelicarteKit/screens/settings/TabHero.h"
#include "PelicarteKit/ui/DelayedActionScheduling.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>

namespace pelicarte {

namespace {

// The key box: caption-size monospaced text on the secondary colour at 8 %, outlined at 20 %.
QLabel* securityKeyBox(QWidget* parent) {
    auto* const box = new QLabel(parent);
    box->setObjectName(QStringLiteral("deviceKeyBox"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(SettingsStyle::pixelSize(SettingsStyle::TextStyle::caption));
    box->setFont(mono);
    // Plain text keeps QLabel from guessing that the content is rich text and rendering it as
    // markup.
    box->setTextFormat(Qt::PlainText);
    box->setWordWrap(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    box->setMargin(10);
    const QColor fill = SettingsStyle::secondary(box->palette(), 0.08);
    const QColor line = SettingsStyle::secondary(box->palette(), 0.20);
    // The selector must repeat the object name set above, or the rule matches nothing. HexArgb
    // writes the alpha into the colour as #AARRGGBB; the default form, #RRGGBB, would drop it and
    // paint the fill and outline opaque.
    box->setStyleSheet(QStringLiteral("QLabel#deviceKeyBox { background: %1; border: 0.5px solid "
                                      "%2; border-radius: 8px; }")
                           .arg(fill.name(QColor::HexArgb), line.name(QColor::HexArgb)));
    return box;
}

} // namespace

SecurityTab::SecurityTab(const DeviceKeyService& deviceKey, DelayedActionScheduling& scheduling,
                         QWidget* parent)
    : SettingsPage(parent), m_scheduling(scheduling) {
    setObjectName(QStringLiteral("securityTab"));
    add(new TabHero(tr("Security"),
                    tr("How Pelicarte signs in to servers and protects the keys that do it."),
                    QStringLiteral("lock.shield.fill"), SettingsStyle::blue(), this));
    add(makeDeviceKeyCard(deviceKey.publicKeyOpenSSH().get()));
    add(new SettingsCard(
        {new CardRow(tr("Password check"),
                     tr("The first time a saved password or key signs in to a server after "
                        "Pelicarte starts, you confirm it with your account password, which the "
                        "system checks (PAM). Run as root, "
                        "Pelicarte doesn't ask, since root can read every stored secret anyway."),
                     QStringLiteral("key.fill"), SettingsStyle::green(), nullptr, this)},
        this));
    // Subscribes after the card is made, because showKey writes to the box and the button, which
    // are null until then.
    deviceKey.publicKeyOpenSSH().subscribe(this, [this](const QString& key) { showKey(key); });
}

// Leaves the key box without text, since only showKey fills it; the key passed in just seeds
// m_key.
QWidget* SecurityTab::makeDeviceKeyCard(const QString& key) {
    using SettingsStyle::TextStyle;
    auto* const card = new SettingsCard(this);
    auto* const heading = new QWidget(card);
    auto* const headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(8);
    headingRow->addWidget(
        SettingsStyle::symbol(QStringLiteral("key.fill"), IconCatalogue::accent(palette()),
                              SettingsStyle::pixelSize(TextStyle::title3), heading));
    headingRow->addWidget(SettingsStyle::label(tr("This device's public key"), TextStyle::callout,
                                               QFont::DemiBold,
                                               palette().color(QPalette::WindowText), heading));
    headingRow->addStretch(1);
    card->content().addWidget(heading);
    card->content().addWidget(SettingsStyle::label(
        tr("Paste this into your server's authorized list so this computer can sign in. Every "
           "device gets its own key, so losing this one doesn't compromise the others."),
        TextStyle::caption, QFont::Normal, SettingsStyle::secondary(palette()), card, true));
    m_keyBox = securityKeyBox(card);
    card->content().addWidget(m_keyBox);

    m_copy = new QPushButton(card);
    m_copy->setObjectName(QStringLiteral("copyPublicKey"));
    m_copy->setDefault(true);
    connect(m_copy, &QPushButton::clicked, this, &SecurityTab::copyPublicKey);
    card->content().addWidget(m_copy, 0, Qt::AlignLeft);
    m_key = key;
    // Gives the button its first label and icon, so it has to follow the creation of m_copy.
    setCopiedRecently(false);
    return card;
}

// An empty key counts as not ready: the box shows the placeholder and the button is disabled,
// while m_key stays empty.
void SecurityTab::showKey(const QString& key) {
    m_key = key;
    m_keyBox->setText(key.isEmpty() ? tr("Generating…") : key);
    m_copy->setEnabled(!key.isEmpty());
}

void SecurityTab::copyPublicKey() {
    // The method is public, so it can be called while the button is disabled; without this check
    // an empty text would replace the clipboard's content.
    if (m_key.isEmpty())
        return;
    QClipboard* const clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto* const mime = new QMimeData;
    mime->setText(m_key);
    // The clipboard takes ownership of the mime object, so it must not be deleted or reused here.
    clipboard->setMimeData(mime);
    // With presses at 0 s and 1 s the label returns at 1.5 s; the second timer ends at 2.5 s and
    // sets the same state again.
    setCopiedRecently(true);
    // Every press starts its own timer; the first to end restores the label.
    m_scheduling.schedule(copiedFor, this, [this] { setCopiedRecently(false); });
}

// Sets the flag, the text and the icon together, so copiedRecently() agrees with what the button
// shows.
void SecurityTab::setCopiedRecently(bool copied) {
    m_copiedRecently = copied;
    const QString symbol =
        copied ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("doc.on.doc");
    m_copy->setText(copied ? tr("Copied!") : tr("Copy public key"));
    m_copy->setIcon(IconCatalogue::icon(symbol, m_copy->palette().color(QPalette::ButtonText)));
}

} // namespace pelicarte
