/*
 * Pairs one key with the modifiers held; the set makes their spoken order and repeats irrelevant.
 */
#pragma once

#include "DictationKit/commands/KeyboardKey.h"
#include "DictationKit/commands/KeyboardModifier.h"

#include <set>

namespace dictation {

struct KeyCombo {
    std::set<KeyboardModifier> modifiers;
    KeyboardKey key;

    bool operator==(const KeyCombo&) const = default;
};

} // namespace dictation
