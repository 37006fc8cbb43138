#pragma once

#include "DictationKit/desktop/KeystrokeTyping.h"

#include <QList>
#include <QSet>

#include <memory>

namespace dictation {

class DesktopWindows;
class XTestKeyboard;

// Typing into other applications on X11 through XTest, over an X connection of its own. XTest
// reaches only the window with the input focus, so a live target that is not both active and
// focused is activated and awaited (up to two seconds) before anything is posted. "Trusted" means
// the display offers XTest; without it every posting call returns false and posts nothing. GUI
// thread.
class KeystrokeTyper : public KeystrokeTyping {
public:
    KeystrokeTyper();
    ~KeystrokeTyper() override;
    KeystrokeTyper(const KeystrokeTyper&) = delete;
    KeystrokeTyper& operator=(const KeystrokeTyper&) = delete;

    bool type(const QString& text, const Target& target) override;
    bool deleteBackward(int count, const Target& target) override;
    bool pressReturn(const Target& target) override;
    bool deletePreviousWord(const Target& target) override;
    bool pressKeyCombo(const KeyCombo& combo, const Target& target) override;
    bool activateApp(const QString& spokenName) override;

    // Whether the display in $DISPLAY offers XTest.
    static bool isTrusted();

    // Applications activated before text is typed or deleted in them.
    static const QSet<QString>& alwaysActivateBundleIDs();
    // The spoken new-line rule: each spoken "new line" becomes a line feed.
    static QString applyVoiceCommands(const QString& text);
    // How many characters at the end of the text belong to its last sentence.
    static int lastSentenceLength(const QString& text);
    // What follows previous in current, or all of current when it does not begin with previous.
    static QString deltaSuffix(const QString& previous, const QString& current);
    // The key codes of the US keyboard of the other platform, which the engine's tables keep.
    static quint16 virtualKeyCode(const KeyboardKey& key);
    static std::optional<RunningApplication>
    matchRunningApp(const QString& name, const QList<RunningApplication>& applications);
    // The text without C0 and C1 control characters, line feeds kept: text from a server must not
    // press keys of its own.
    static QString withoutControlCharacters(const QString& text);

private:
    enum class TargetState { none, gone, active, inactive };
    enum class Activation { ifInactive, always };

    bool trusted() const;
    TargetState reach(const Target& target, Activation activation);
    Activation listedActivation(const Target& target) const;
    bool deleteWith(quint32 keysym, const QList<quint32>& modifiers, int count,
                    const Target& target, const char* what);
    void finish() const;

    std::unique_ptr<DesktopWindows> desktop_;
    std::unique_ptr<XTestKeyboard> keyboard_;
};

} // namespace dictation
