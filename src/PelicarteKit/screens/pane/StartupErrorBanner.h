#pragma once

#include "PelicarteCore/diagnostics/ConnectionFailureCategory.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace pelicarte {

// Takes the terminal's place after a failed start: the failure's sentence, its suggested action
// and an icon by category, with "Try again", the caller's account-switch control and "Back".
class StartupErrorBanner : public QWidget {
    Q_OBJECT

public:
    struct Content {
        QString message;
        std::optional<QString> suggestedAction;
        std::optional<ConnectionFailureCategory> category;
        std::optional<QString> accountSwitchError;
    };

    // accountSwitch (may be null) goes between the two buttons and is reparented.
    StartupErrorBanner(std::function<void()> onRetry, std::function<void()> onBack,
                       QWidget* accountSwitch = nullptr, QWidget* parent = nullptr);

    static QString iconName(std::optional<ConnectionFailureCategory> category);

    void setContent(const Content& content);
    const Content& content() const { return m_content; }

private:
    static QLabel* makeSecondaryLabel(QWidget* parent, qreal scale);

    Content m_content;
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_message;
    QLabel* m_suggestion;
    QLabel* m_accountSwitchError;
};

} // namespace pelicarte
