#pragma once

#include <QString>
#include <QtGlobal>

namespace dictation {

// An application as the desktop knows it: one top-level X window and the process behind it.
// The WM_CLASS class stands for the bundle identifier.
struct RunningApplication {
    qint64 pid = 0;
    quint32 window = 0;
    QString bundleIdentifier;
    QString name;

    bool operator==(const RunningApplication&) const = default;
};

} // namespace dictation
