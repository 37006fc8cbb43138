#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace dictation {

// Reads the text just before the insertion point of the focused text field of another
// application, as polish context, over AT-SPI: it listens for focus changes from its creation on,
// and reads the last object that reported focus and still holds it. A password field is never
// read. GUI thread (AT-SPI's events arrive through the GLib main loop that Qt runs).
class FocusedContextCapture {
public:
    static constexpr int defaultMaxCharacters = 1500;

    FocusedContextCapture();
    ~FocusedContextCapture();
    FocusedContextCapture(const FocusedContextCapture&) = delete;
    FocusedContextCapture& operator=(const FocusedContextCapture&) = delete;

    // Up to maxCharacters before the start of the selection (or the caret), trimmed; nothing when
    // no more than 7 characters remain, or when there is no readable focused field.
    std::optional<QString> capture(int maxCharacters = defaultMaxCharacters) const;

private:
    struct Focus;
    std::unique_ptr<Focus> focus_;
};

} // namespace dictation
