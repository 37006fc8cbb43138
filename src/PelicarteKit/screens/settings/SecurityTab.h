#pragma once

#include "PelicarteKit/screens/settings/SettingsPage.h"

class QLabel;
class QPushButton;

namespace pelicarte {

class DeviceKeyService;
class DelayedActionScheduling;

// The second settings tab: this computer's SSH public key, to paste into a server's authorized
// keys, with a button that copies it; and how stored keys are protected.
class SecurityTab : public SettingsPage {
    Q_OBJECT

public:
    // The copy button's "Copied!" lasts 1.5 s on the scheduling's clock.
    SecurityTab(const DeviceKeyService& deviceKey, DelayedActionScheduling& scheduling,
                QWidget* parent = nullptr);

    static constexpr std::chrono::milliseconds copiedFor{1500};

    void copyPublicKey();
    bool copiedRecently() const { return m_copiedRecently; }

private:
    QWidget* makeDeviceKeyCard(const QString& key);
    void showKey(const QString& key);
    void setCopiedRecently(bool copied);

    DelayedActionScheduling& m_scheduling;
    QLabel* m_keyBox = nullptr;
    QPushButton* m_copy = nullptr;
    bool m_copiedRecently = false;
    QString m_key;
};

} // namespace pelicarte
