// GLib names a field "signals", a Qt keyword: AT-SPI comes before any Qt header, and this file
// stays out of the unity batches.
#include <atspi/atspi.h>

#include "DictationKit/desktop/FocusedContextCapture.h"

#include "DictationKit/log/DictationLogging.h"
#include "DictationKit/text/TextTrimming.h"
#include "PelicarteCore/dictation/GraphemeText.h"

#include <algorithm>

namespace dictation {

namespace {

// Compared with the grapheme count after trimming, so padding does not help: eight letters between
// spaces pass, seven do not.
constexpr int minimumContextCharacters = 8;

// An AT-SPI call's error is reported and freed; true when there was none.
bool succeeded(GError*& error) {
    if (!error)
        return true;
    qCDebug(dictationLog) << "Focused text unreadable:" << error->message;
    // Clearing also sets the caller's pointer back to null, which lets insertionPoint pass the
    // same variable to its next call.
    g_clear_error(&error);
    return false;
}

// Where the selection starts, or the caret when nothing is selected.
std::optional<int> insertionPoint(AtspiText* text) {
    GError* error = nullptr;
    const gint selections = atspi_text_get_n_selections(text, &error);
    if (!succeeded(error))
        return std::nullopt;
    if (selections > 0) {
        AtspiRange* range = atspi_text_get_selection(text, 0, &error);
        if (!succeeded(error) || !range)
            return std::nullopt;
        // The two ends may come in either order: offsets 20 and 12 both ways round give 12.
        const int start = std::min(range->start_offset, range->end_offset);
        g_free(range);
        return start;
    }
    const gint caret = atspi_text_get_caret_offset(text, &error);
    return succeeded(error) ? std::optional<int>(caret) : std::nullopt;
}

std::optional<QString> textBefore(AtspiText* text, int maxCharacters) {
    const std::optional<int> location = insertionPoint(text);
    // At offset 0 there is no text before the insertion point, so nothing is requested.
    if (!location || *location < 1)
        return std::nullopt;
    // Keeps the start of the range from going below 0: with a limit of 1500, a caret at 2000 reads
    // 500 to 2000, and a caret at 40 reads 0 to 40.
    const int take = std::min(maxCharacters, *location);
    GError* error = nullptr;
    gchar* window = atspi_text_get_text(text, *location - take, *location, &error);
    if (!succeeded(error) || !window)
        return std::nullopt;
    const QString trimmed = TextTrimming::trimSpacesAndLineBreaks(QString::fromUtf8(window));
    g_free(window);
    if (pelicarte::GraphemeText::count(trimmed) < minimumContextCharacters)
        return std::nullopt;
    return trimmed;
}

} // namespace

// Holds one reference of its own to the focused object. The listener keeps a raw pointer to this
// struct, so its address must not change while the listener is registered.
struct FocusedContextCapture::Focus {
    AtspiEventListener* listener = nullptr;
    AtspiAccessible* object = nullptr;

    void take(AtspiAccessible* gained) {
        if (object)
            g_object_unref(object);
        object = gained ? ATSPI_ACCESSIBLE(g_object_ref(gained)) : nullptr;
    }

    static void onFocusChange(AtspiEvent* event, void* data) {
        auto* focus = static_cast<Focus*>(data);
        // A non-zero detail1 means focus was gained. A loss counts only when it comes from the
        // object held: if B gains focus before A reports its loss, the late event from A leaves B
        // in place.
        if (event->detail1)
            focus->take(event->source);
        else if (event->source == focus->object)
            focus->take(nullptr);
        // The callback owns the event. It is freed last because take needs its source to be alive
        // while adding a reference.
        g_boxed_free(ATSPI_TYPE_EVENT, event);
    }
};

FocusedContextCapture::FocusedContextCapture() : focus_(std::make_unique<Focus>()) {
    // 0 and 1 (already initialised) are both usable. On failure the listener stays null, no object
    // is ever taken, and capture returns nothing.
    if (atspi_init() > 1) {
        qCWarning(dictationLog) << "The focused text of other applications is out of reach: no "
                                   "accessibility bus";
        return;
    }
    focus_->listener = atspi_event_listener_new(&Focus::onFocusChange, focus_.get(), nullptr);
    GError* error = nullptr;
    atspi_event_listener_register(focus_->listener, "object:state-changed:focused", &error);
    succeeded(error);
}

FocusedContextCapture::~FocusedContextCapture() {
    // Deregistering comes before focus_ is destroyed, since the callback writes through that
    // pointer.
    if (focus_->listener) {
        atspi_event_listener_deregister(focus_->listener, "object:state-changed:focused", nullptr);
        g_object_unref(focus_->listener);
    }
    focus_->take(nullptr);
}

std::optional<QString> FocusedContextCapture::capture(int maxCharacters) const {
    AtspiAccessible* object = focus_->object;
    if (!object || maxCharacters < 1)
        return std::nullopt;
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(object, &error);
    if (!succeeded(error))
        return std::nullopt;
    // The role is checked before the text interface is requested, so the content of a password
    // field is not fetched.
    if (role == ATSPI_ROLE_PASSWORD_TEXT) {
        qCDebug(dictationLog) << "Focused text not read: a password field";
        return std::nullopt;
    }
    AtspiText* text = atspi_accessible_get_text_iface(object);
    if (!text)
        return std::nullopt;
    const std::optional<QString> context = textBefore(text, maxCharacters);
    g_object_unref(text);
    return context;
}

} // namespace dictation
