/*
 * Turns a key event into the bytes to send, or into nothing when the event is not to be reported.
 * encode reads the flags and picks a route: raw text, encodeCsiUPath when all keys are reported,
 * or encodeNonText, which can use the legacy sequences. Both routes look functional keys up in
 * functionalEncoding and write through encodeCsiU or buildCsiWithModifier. Nothing is kept between
 * events, so the result depends on the event, the flags and the settings applicationCursor and
 * backspaceSendsControlH.
 */
#include "Kestrix/engine/KittyKeyboardEncoder.h"

#include "Kestrix/buffer/Utf8.h"

#include <array>

namespace kestrix {

namespace {

using Key = KittyFunctionalKey;
using Modifiers = KittyKeyboardModifiers;
using EventType = KittyKeyboardEventType;

constexpr std::string_view csi = "\x1b[";

// Offsets and range tests rely on the order of the enum, so moving or inserting keys there changes
// the codes computed below.
int offsetFrom(Key key, Key first) {
    return static_cast<int>(key) - static_cast<int>(first);
}

bool isBetween(Key key, Key first, Key last) {
    return key >= first && key <= last;
}

// The kind test comes first because a character key also holds some functionalKey value.
bool isModifierKey(const KittyKey& key) {
    return key.kind == KittyKey::Kind::functional &&
           isBetween(key.functionalKey, Key::leftShift, Key::isoLevel5Shift);
}

bool isEnterTabOrBackspace(const KittyKey& key) {
    return key.is(Key::enter) || key.is(Key::tab) || key.is(Key::backspace);
}

std::string utf8(char32_t scalar) {
    std::string out;
    appendUtf8(out, scalar);
    return out;
}

} // namespace

// Gives the number and final character of a key's CSI sequence: 'u' marks a key code, '~' a
// numbered key, and a letter identifies the key by itself with the number fixed at 1.
KittyKeyboardEncoder::FunctionalEncoding KittyKeyboardEncoder::functionalEncoding(Key key) {
    // Indexed by enum value, so the rows must follow the enum's order up to f12; a misplaced row
    // would send another key's sequence.
    static constexpr std::array<FunctionalEncoding, 26> upToF12 = {{
        {27, 'u'}, {13, 'u'}, {9, 'u'},  {127, 'u'}, {2, '~'},  {3, '~'},  {1, 'A'},
        {1, 'B'},  {1, 'D'},  {1, 'C'},  {1, 'H'},   {1, 'F'},  {5, '~'},  {6, '~'},
        {1, 'P'},  {1, 'Q'},  {13, '~'}, {1, 'S'},   {15, '~'}, {17, '~'}, {18, '~'},
        {19, '~'}, {20, '~'}, {21, '~'}, {23, '~'},  {24, '~'},
    }};
    if (key <= Key::f12) {
        return upToF12[static_cast<size_t>(key)];
    }
    // Consecutive codes: F13 gives 57376 and F15 gives 57378.
    if (isBetween(key, Key::f13, Key::f35)) {
        return {57376 + offsetFrom(key, Key::f13), 'u'};
    }
    if (key == Key::menu) {
        return {57363, 'u'};
    }
    // Caps Lock ... Pause, then the keypad, media, volume and modifier keys, numbered in a row.
    if (isBetween(key, Key::capsLock, Key::pause)) {
        return {57358 + offsetFrom(key, Key::capsLock), 'u'};
    }
    // Whatever is left is counted from keypad0, so a key added elsewhere in the enum needs its own
    // case above.
    return {57399 + offsetFrom(key, Key::keypad0), 'u'};
}

// Finds the byte a key sends with Ctrl held. Letters are folded to lower case and numbered from 1,
// so c and C both give 3. The table covers digits and punctuation; a key without an entry, such as
// a semicolon, gives nothing and the caller goes on to its text.
std::optional<uint8_t> KittyKeyboardEncoder::legacyControlMapping(char32_t key) {
    const auto lookup = [](char32_t c) -> std::optional<uint8_t> {
        if (c >= U'a' && c <= U'z') {
            return static_cast<uint8_t>(c - U'a' + 1);
        }
        static constexpr std::array<std::pair<char32_t, uint8_t>, 20> table = {{
            {U' ', 0},   {U'@', 0},  {U'/', 31}, {U'0', 48}, {U'1', 49},  {U'2', 0},   {U'3', 27},
            {U'4', 28},  {U'5', 29}, {U'6', 30}, {U'7', 31}, {U'8', 127}, {U'9', 57},  {U'[', 27},
            {U'\\', 28}, {U']', 29}, {U'^', 30}, {U'_', 31}, {U'~', 30},  {U'?', 127},
        }};
        for (const auto& [character, byte] : table) {
            if (character == c) {
                return byte;
            }
        }
        return std::nullopt;
    };
    const char32_t lower = key >= U'A' && key <= U'Z' ? key - U'A' + U'a' : key;
    if (const std::optional<uint8_t> byte = lookup(lower)) {
        return byte;
    }
    return lookup(key);
}

// Decodes UTF-8 without validating it. The lead byte sets the length, and a sequence cut short by
// the end of the text yields a scalar from the bytes present.
std::vector<char32_t> KittyKeyboardEncoder::textCodepoints(std::string_view text) {
    std::vector<char32_t> scalars;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask strips the length bits from the lead byte. For hex C3 A9 the length is 2 and
        // the mask 1F, leaving 3; shifted by 6 and joined with 29 it gives E9.
        char32_t scalar = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length && i + k < text.size(); ++k) {
            scalar = (scalar << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
        }
        scalars.push_back(scalar);
        i += length;
    }
    return scalars;
}

bool KittyKeyboardEncoder::containsControlScalars(std::string_view text) {
    for (const char32_t scalar : textCodepoints(text)) {
        // Covers the C0 controls, DEL and the C1 controls.
        if (scalar < 32 || (scalar >= 127 && scalar <= 159)) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> KittyKeyboardEncoder::encode(const KittyKeyEvent& event) const {
    const bool allKeys = flags.contains(KittyKeyboardFlags::reportAllKeys);
    const bool reportEvents = flags.contains(KittyKeyboardFlags::reportEvents);
    const bool release = event.eventType == EventType::release;
    bool includeText = false;
    if (allKeys && flags.contains(KittyKeyboardFlags::reportText) && !release) {
        // Holding one of these modifiers leaves the text out, while Shift alone keeps it.
        includeText =
            !event.modifiers.intersects(Modifiers::alt | Modifiers::ctrl | Modifiers::super |
                                        Modifiers::hyper | Modifiers::meta);
    } else if (release && (!reportEvents || (!allKeys && isEnterTabOrBackspace(event.key)))) {
        // A release needs reportEvents, and for Enter, Tab and Backspace reportAllKeys as well.
        return std::nullopt;
    }
    // While an input method composes, only modifier keys are reported, and only under
    // reportAllKeys; without it a modifier key alone is never reported.
    if (isModifierKey(event.key) ? !allKeys : event.composing) {
        return std::nullopt;
    }

    // reportAllKeys implies disambiguation, whether or not that flag is set.
    const bool disambiguate = flags.contains(KittyKeyboardFlags::disambiguate) || allKeys;
    const bool alternates = flags.contains(KittyKeyboardFlags::reportAlternates);
    const auto nonText = [&] {
        return encodeNonText(event, disambiguate, reportEvents, alternates);
    };
    if (!event.text || event.text->empty()) {
        return allKeys ? encodeCsiUPath(event, includeText) : nonText();
    }
    const std::string& text = *event.text;
    // Tested before the reportAllKeys branch, so committed text goes out raw in that mode too. An
    // Enter whose text is a carriage return holds a control scalar and passes on to the normal
    // routes.
    if ((event.key.is(Key::enter) || event.key.is(Key::backspace)) &&
        !containsControlScalars(text)) {
        // An input method committing text through Enter.
        return event.key.is(Key::enter) ? std::optional(text) : std::nullopt;
    }
    if (allKeys) {
        return encodeCsiUPath(event, includeText);
    }
    const Modifiers m = event.modifiers;
    // Plain text has no room for alternate keys, so a key that may have some to report leaves the
    // text route here.
    if (event.key.kind == KittyKey::Kind::functional ||
        (alternates && (m.contains(Modifiers::shift) || event.shiftedKey || event.baseLayoutKey))) {
        return nonText();
    }
    if (m.contains(Modifiers::alt)) {
        return disambiguate ? nonText() : std::optional(text);
    }
    if (m.contains(Modifiers::ctrl) && disambiguate) {
        return nonText();
    }
    return release ? std::nullopt : std::optional(text);
}

// Encodes for reportAllKeys: character keys become CSI u as well, while keys with a letter or '~'
// final keep that form.
std::optional<std::string> KittyKeyboardEncoder::encodeCsiUPath(const KittyKeyEvent& event,
                                                                bool includeText) const {
    const bool reportEvents = flags.contains(KittyKeyboardFlags::reportEvents);
    const bool alternates = flags.contains(KittyKeyboardFlags::reportAlternates);
    if (event.key.kind != KittyKey::Kind::functional) {
        return encodeCsiU(event, static_cast<int>(event.key.scalar), includeText, alternates,
                          reportEvents);
    }
    const Key key = event.key.functionalKey;
    const FunctionalEncoding encoding = functionalEncoding(key);
    if (key == Key::escape) {
        return encodeCsiU(event, 27, false, alternates, reportEvents);
    }
    if (encoding.final == 'u') {
        return encodeCsiU(event, encoding.number, includeText, alternates, reportEvents);
    }
    // Press is the default event and is left out of the sequence.
    const std::optional<EventType> type = reportEvents && event.eventType != EventType::press
                                              ? std::optional(event.eventType)
                                              : std::nullopt;
    if (encoding.final == '~') {
        return buildCsiWithModifier(encoding.number, event.modifiers, type, '~');
    }
    return buildCsiWithModifier(1, event.modifiers, type, encoding.final, true);
}

std::optional<std::string> KittyKeyboardEncoder::encodeNonText(const KittyKeyEvent& event,
                                                               bool disambiguate,
                                                               bool includeEventType,
                                                               bool includeAlternates) const {
    const Modifiers m = event.modifiers;
    const bool hasEvent = includeEventType && event.eventType != EventType::press;
    const bool any = !m.isEmpty() || hasEvent;
    const auto csiU = [&](int code) {
        return encodeCsiU(event, code, false, includeAlternates, includeEventType);
    };
    switch (event.key.kind) {
    case KittyKey::Kind::unicode:
        // The legacy form gives nothing for combinations it cannot express, such as Super with a
        // letter; those fall through to CSI u even with disambiguation off.
        if (!disambiguate) {
            if (std::optional<std::string> legacy = legacyTextKeySequence(event)) {
                return legacy;
            }
        }
        return csiU(static_cast<int>(event.key.scalar));
    case KittyKey::Kind::none:
        return csiU(0);
    case KittyKey::Kind::functional:
        break;
    }
    const Key key = event.key.functionalKey;
    const FunctionalEncoding encoding = functionalEncoding(key);
    if (key == Key::escape) {
        return disambiguate ? csiU(27) : legacySpecialKeySequence(key, m, event.eventType);
    }
    if (isEnterTabOrBackspace(event.key)) {
        // A bare press keeps its legacy byte even under disambiguation; a modifier or a reported
        // event type switches it to CSI u.
        return disambiguate && any ? csiU(encoding.number)
                                   : legacySpecialKeySequence(key, m, event.eventType);
    }
    // These keys have no legacy form here, so they use CSI u whatever the flags say.
    if (encoding.final == 'u') {
        return csiU(encoding.number);
    }
    const std::optional<EventType> type = hasEvent ? std::optional(event.eventType) : std::nullopt;
    if (encoding.final == '~') {
        return buildCsiWithModifier(encoding.number, m, type, '~');
    }
    if (disambiguate || any) {
        return buildCsiWithModifier(1, m, type, encoding.final, true);
    }
    // Only unmodified letter-final keys get this far. Cursor keys use SS3 in application mode, F1,
    // F2 and F4 in either mode; F3 is not tested because its '~' entry has already returned.
    const bool cursorKey = isBetween(key, Key::up, Key::end);
    const bool ss3 =
        (cursorKey && applicationCursor) || key == Key::f1 || key == Key::f2 || key == Key::f4;
    return std::string(ss3 ? "\x1bO" : csi) + encoding.final;
}

// Writes code, alternates, modifiers, event type and text in fixed positions, so a skipped field
// must still leave its separator when a later one follows.
std::string KittyKeyboardEncoder::encodeCsiU(const KittyKeyEvent& event, int code, bool includeText,
                                             bool includeAlternates, bool includeEventType) {
    const Modifiers m = event.modifiers;
    std::string out(csi);
    out += std::to_string(code);
    if (includeAlternates) {
        const bool shifted = m.contains(Modifiers::shift) && event.shiftedKey;
        if (shifted) {
            out += ":" + std::to_string(*event.shiftedKey);
        }
        if (event.baseLayoutKey) {
            // The double colon holds the empty shifted slot: code 97 with base key 99 and no
            // shifted key gives 97::99.
            out += (shifted ? ":" : "::") + std::to_string(*event.baseLayoutKey);
        }
    }
    const bool hasEvent = includeEventType && event.eventType != EventType::press;
    const bool modifierField = !m.isEmpty() || hasEvent;
    if (modifierField) {
        // Modifiers are sent as the raw value plus 1, so 1 means none; that 1 is written when only
        // an event type needs the field.
        out += ";" + std::to_string(m.rawValue + 1);
        if (hasEvent) {
            out += ":" + std::to_string(static_cast<int>(event.eventType));
        }
    }
    if (includeText && event.text) {
        std::string codes;
        for (const char32_t scalar : textCodepoints(*event.text)) {
            // Control scalars are dropped, and text made up of nothing else adds no field.
            if (scalar >= 32 && (scalar < 127 || scalar > 159)) {
                codes += (codes.empty() ? "" : ":") + std::to_string(scalar);
            }
        }
        if (!codes.empty()) {
            // Two semicolons keep the modifier field empty: the key a typing "a" gives 97;;97
            // before the final u.
            out += (modifierField ? ";" : ";;") + codes;
        }
    }
    return out + "u";
}

std::string KittyKeyboardEncoder::buildCsiWithModifier(int number, Modifiers modifiers,
                                                       std::optional<EventType> eventType,
                                                       char terminator, bool omitDefaultNumber) {
    std::string out(csi);
    // The number 1 may be dropped only if nothing follows it: Up alone is CSI A, but with raw
    // modifiers 4 it is CSI 1;5A.
    if (omitDefaultNumber && modifiers.isEmpty() && !eventType && number == 1) {
        return out + terminator;
    }
    out += std::to_string(number);
    if (!modifiers.isEmpty() || eventType) {
        out += ";" + std::to_string(modifiers.rawValue + 1);
        if (eventType) {
            out += ":" + std::to_string(static_cast<int>(*eventType));
        }
    }
    return out + terminator;
}

std::optional<std::string>
KittyKeyboardEncoder::legacySpecialKeySequence(Key key, Modifiers modifiers,
                                               EventType eventType) const {
    if (eventType != EventType::press) {
        return std::nullopt;
    }
    // Alt is sent as an ESC prefix, so Alt with Shift and Tab gives ESC followed by CSI Z.
    std::string out = modifiers.contains(Modifiers::alt) ? "\x1b" : "";
    switch (key) {
    case Key::escape:
        return out + "\x1b";
    case Key::enter:
        return out + "\r";
    case Key::tab:
        return out + (modifiers.contains(Modifiers::shift) ? "\x1b[Z" : "\t");
    case Key::backspace:
        return out +
               (backspaceSendsControlH || modifiers.contains(Modifiers::ctrl) ? "\x08" : "\x7f");
    default:
        return std::nullopt;
    }
}

std::optional<std::string> KittyKeyboardEncoder::legacyTextKeySequence(const KittyKeyEvent& event) {
    const Modifiers m = event.modifiers;
    // Returning nothing tells encodeNonText to use CSI u, for events and modifier combinations
    // that this form cannot carry.
    if (event.eventType != EventType::press || event.key.kind != KittyKey::Kind::unicode ||
        m.intersects(Modifiers::super | Modifiers::hyper | Modifiers::meta) ||
        m.contains(Modifiers::shift | Modifiers::ctrl)) {
        return std::nullopt;
    }
    std::string out = m.contains(Modifiers::alt) ? "\x1b" : "";
    if (m.contains(Modifiers::ctrl)) {
        if (const std::optional<uint8_t> byte = legacyControlMapping(event.key.scalar)) {
            // Appended as a char, so the zero byte of Ctrl with Space stays in the string; with
            // Alt it follows the ESC.
            return out + static_cast<char>(*byte);
        }
    }
    if (event.text && !event.text->empty()) {
        return out + *event.text;
    }
    // Without text the character comes from the key itself, using the shifted one when Shift is
    // held and it is known.
    const bool shifted = m.contains(Modifiers::shift) && event.shiftedKey;
    return out + utf8(shifted ? *event.shiftedKey : event.key.scalar);
}

} // namespace kestrix
