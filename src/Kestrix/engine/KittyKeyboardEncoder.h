#pragma once

#include "Kestrix/engine/KittyKeyEvent.h"
#include "Kestrix/engine/KittyKeyboardFlags.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrix {

// Turns key events into the bytes the Kitty keyboard protocol asks for under the active flags:
// CSI ... u reports, the xterm letter and tilde forms, or classic control bytes. A pure value:
// the same event and settings always give the same bytes. No bytes means the event is not
// reported here and the caller handles the key its ordinary way.
struct KittyKeyboardEncoder {
    KittyKeyboardFlags flags;
    bool applicationCursor = false;
    bool backspaceSendsControlH = false;

    std::optional<std::string> encode(const KittyKeyEvent& event) const;

    // The protocol number of a functional key and the final byte of its CSI form.
    struct FunctionalEncoding {
        int number = 0;
        char final = 'u';
    };
    static FunctionalEncoding functionalEncoding(KittyFunctionalKey key);
    // The classic control byte for Ctrl with a key, if it has one.
    static std::optional<uint8_t> legacyControlMapping(char32_t key);
    static std::vector<char32_t> textCodepoints(std::string_view text);
    static bool containsControlScalars(std::string_view text);

private:
    std::optional<std::string> encodeNonText(const KittyKeyEvent& event, bool disambiguate,
                                             bool includeEventType, bool includeAlternates) const;
    std::optional<std::string> encodeCsiUPath(const KittyKeyEvent& event, bool includeText) const;
    static std::string encodeCsiU(const KittyKeyEvent& event, int code, bool includeText,
                                  bool includeAlternates, bool includeEventType);
    static std::string buildCsiWithModifier(int number, KittyKeyboardModifiers modifiers,
                                            std::optional<KittyKeyboardEventType> eventType,
                                            char terminator, bool omitDefaultNumber = false);
    std::optional<std::string> legacySpecialKeySequence(KittyFunctionalKey key,
                                                        KittyKeyboardModifiers modifiers,
                                                        KittyKeyboardEventType eventType) const;
    static std::optional<std::string> legacyTextKeySequence(const KittyKeyEvent& event);
};

} // namespace kestrix
