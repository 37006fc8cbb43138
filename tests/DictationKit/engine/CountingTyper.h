/*
 * Stands in for a real typer in engine tests by editing a string as a plain text field with its
 * caret at the end would change. Each call is counted first, then applied, then noted together
 * with its target, so tests can check both the resulting text and the exact calls that led to it.
 * With recording off, the counters and the field still change but nothing is noted.
 */
#pragma once

#include "DictationKit/desktop/KeystrokeTyping.h"

#include "PelicarteCore/dictation/GraphemeText.h"

#include <QStringList>

namespace dictation::testing {

// A typer that counts its calls and keeps what a plain text field would show after them; with
// recording on it also lists every call and the window it was aimed at.
class CountingTyper : public KeystrokeTyping {
public:
    bool type(const QString& text, const Target& target) override {
        ++calls;
        typedCharacters += text.size();
        field += text;
        note(QStringLiteral("type(%1)").arg(text), target);
        return true;
    }
    bool deleteBackward(int count, const Target& target) override {
        ++calls;
        deletedCharacters += count;
        // GraphemeText decides where to cut, not field.size() - count, because QString counts
        // UTF-16 units and one visible character may take several.
        field.truncate(pelicarte::GraphemeText::offsetBeforeLast(field, count));
        note(QStringLiteral("delete(%1)").arg(count), target);
        return true;
    }
    bool pressReturn(const Target& target) override {
        ++calls;
        field += u'\n';
        note(QStringLiteral("return"), target);
        return true;
    }
    bool deletePreviousWord(const Target& target) override {
        ++calls;
        qsizetype end = field.size();
        // Spaces at the end go first, then the word before them: "hello world " becomes "hello ".
        // Newlines count as spaces, and an empty field stays empty.
        while (end > 0 && field.at(end - 1).isSpace())
            --end;
        while (end > 0 && !field.at(end - 1).isSpace())
            --end;
        field.truncate(end);
        note(QStringLiteral("deleteWord"), target);
        return true;
    }
    bool pressKeyCombo(const KeyCombo& combo, const Target& target) override {
        ++calls;
        QStringList parts;
        for (const KeyboardModifier modifier : combo.modifiers)
            parts.append(rawValue(modifier));
        parts.append(QString::number(int(combo.key.kind)) + combo.key.character);
        note(QStringLiteral("combo(%1)").arg(parts.join(u'+')), target);
        return true;
    }
    bool activateApp(const QString& spokenName) override {
        ++calls;
        note(QStringLiteral("activate(%1)").arg(spokenName), std::nullopt);
        // The spoken name is lower-cased before the lookup, so runningNames must hold lower-case
        // names to match.
        return runningNames.contains(spokenName.toLower());
    }

    bool recording = true;
    QStringList runningNames;
    QString field;
    QStringList log;
    QList<Target> targets;
    long long calls = 0;
    long long typedCharacters = 0;
    long long deletedCharacters = 0;

private:
    void note(const QString& call, const Target& target) {
        if (!recording)
            return;
        log.append(call);
        targets.append(target);
    }
};

} // namespace dictation::testing
