#include "PelicarteApp/AppDelegate.h"
#include "PelicarteApp/FastTooltipStyle.h"

#include "PelicarteKit/screens/waiting/FastTooltipDelay.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// The launch stores the fast delay in the application's settings (a private folder in the gui
// tests), over whatever was there, and the proxy style answers with what is stored.
TEST(FastTooltipGuiTest, LaunchStoresTheFastDelayAndTheStyleAnswersIt) {
    for (const QVariant& before : {QVariant(), QVariant(900)}) {
        QSettings settings;
        if (before.isValid())
            settings.setValue(initialToolTipDelayDefaultsKey, before);
        else
            settings.remove(initialToolTipDelayDefaultsKey);
        const ShellFeatures features;
        AppDelegate delegate{features};
        delegate.applicationDidFinishLaunching();
        settings.sync();
        EXPECT_EQ(QSettings().value(initialToolTipDelayDefaultsKey).toInt(), 150);
        FastTooltipStyle style;
        EXPECT_EQ(style.styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, nullptr, nullptr), 150);
    }
}

} // namespace
} // namespace pelicarte
