/*
 * Lays out the failure panel once and then only changes its texts and icon. The constructor builds
 * the title row, three secondary labels and the buttons, and finishes with an empty setContent().
 * Later calls to setContent() replace the whole content, pick the icon through iconName() and show
 * or hide the two optional labels. The buttons do nothing themselves but call the functions given
 * by the caller.
 */
#include "PelicarteKit/screens/pane/StartupErrorBanner.h"

#include "PelicarteKit/icons/IconCatalogue.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

StartupErrorBanner::StartupErrorBanner(std::function<void()> onRetry, std::function<void()> onBack,
                                       QWidget* accountSwitch, QWidget* parent)
    : QWidget(parent), m_symbol(new QLabel(this)),
      m_title(new QLabel(tr("Couldn't open this session"), this)),
      m_message(makeSecondaryLabel(this, 0.95)), m_suggestion(makeSecondaryLabel(this, 0.95)),
      m_accountSwitchError(makeSecondaryLabel(this, 0.85)) {
    setObjectName(QStringLiteral("startupErrorBanner"));
    setAutoFillBackground(true);
    QPalette shade = palette();
    const QColor base = shade.color(QPalette::Window);
    constexpr double alpha = 0.08;
    // Mixes 8 % of a red into the window colour instead of using a translucent one, so the
    // background stays opaque and follows a light or dark theme. On white, red stays 1.0, green
    // becomes 0.92 + 0.018 = 0.938 and blue 0.92 + 0.015 = 0.935.
    shade.setColor(QPalette::Window,
                   QColor::fromRgbF(float((1 - alpha) * base.redF() + alpha * 1.0),
                                    float((1 - alpha) * base.greenF() + alpha * 0.231),
                                    float((1 - alpha) * base.blueF() + alpha * 0.188)));
    setPalette(shade);

    QFont headline = m_title->font();
    headline.setBold(true);
    m_title->setFont(headline);
    auto* const titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(m_symbol);
    titleRow->addWidget(m_title, 1);

    auto* const retry = new QPushButton(tr("Try again"), this);
    retry->setObjectName(QStringLiteral("startupErrorRetry"));
    retry->setDefault(true);
    // Both callbacks are called without a test, so the caller must pass functions that are set;
    // calling an empty std::function throws.
    connect(retry, &QPushButton::clicked, this, [onRetry = std::move(onRetry)] { onRetry(); });
    auto* const back = new QPushButton(tr("Back"), this);
    back->setObjectName(QStringLiteral("startupErrorBack"));
    connect(back, &QPushButton::clicked, this, [onBack = std::move(onBack)] { onBack(); });
    auto* const buttons = new QHBoxLayout;
    buttons->addWidget(retry);
    // The layout gives the control this banner as its parent, so the banner then owns it.
    if (accountSwitch)
        buttons->addWidget(accountSwitch);
    buttons->addWidget(back);
    buttons->addStretch(1);

    auto* const stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(10);
    stack->addLayout(titleRow);
    stack->addWidget(m_message);
    stack->addWidget(m_suggestion);
    stack->addWidget(m_accountSwitchError);
    stack->addLayout(buttons);
    // Takes up the spare height, which keeps the content at the top of the pane.
    stack->addStretch(1);
    // Hides the two optional labels and sets an icon, so the banner is consistent before the first
    // real content comes.
    setContent({});
}

QString StartupErrorBanner::iconName(std::optional<ConnectionFailureCategory> category) {
    // No category is shown like an unreachable server, whereas the category "other" gets the
    // general circle at the end.
    if (!category)
        return QStringLiteral("wifi.exclamationmark");
    switch (*category) {
    case ConnectionFailureCategory::unreachable:
        return QStringLiteral("wifi.exclamationmark");
    case ConnectionFailureCategory::authenticationFailed:
        return QStringLiteral("key.slash");
    case ConnectionFailureCategory::hostKeyMismatch:
        return QStringLiteral("exclamationmark.shield");
    case ConnectionFailureCategory::hostKeyUnknown:
        return QStringLiteral("questionmark.diamond");
    // These are listed rather than left to a default label, so a compiler that checks enum
    // switches can point out a category added later.
    case ConnectionFailureCategory::timeoutDuringHandshake:
    case ConnectionFailureCategory::remoteCommandFailed:
    case ConnectionFailureCategory::other:
        break;
    }
    return QStringLiteral("exclamationmark.circle");
}

void StartupErrorBanner::setContent(const Content& content) {
    m_content = content;
    // The icon is as high as a line of the title, measured in its bold font.
    const int size = m_title->fontMetrics().height();
    const QString symbol = iconName(content.category);
    m_symbol->setPixmap(IconCatalogue::icon(symbol, palette().color(QPalette::WindowText), size)
                            .pixmap(size, size));
    m_symbol->setAccessibleName(symbol);
    m_message->setText(content.message);
    m_suggestion->setText(content.suggestedAction.value_or(QString()));
    // Visibility follows whether a value is present, not its text: a present but empty string
    // still leaves its label shown.
    m_suggestion->setVisible(content.suggestedAction.has_value());
    m_accountSwitchError->setText(content.accountSwitchError.value_or(QString()));
    m_accountSwitchError->setVisible(content.accountSwitchError.has_value());
}

QLabel* StartupErrorBanner::makeSecondaryLabel(QWidget* parent, qreal scale) {
    auto* const label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = label->font();
    // The scale applies to the label's inherited size: 10 points at 0.95 give 9.5.
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    QPalette secondary = label->palette();
    // A label draws its text in the WindowText role, so the dimmer placeholder colour is copied
    // into that role.
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    label->setPalette(secondary);
    return label;
}

} // namespace pelicarte
