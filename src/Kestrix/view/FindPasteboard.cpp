/*
 * Keeps one optional string in a function-local static: empty until the first setString, then
 * replaced by each later one.
 */
#include "Kestrix/view/FindPasteboard.h"

namespace kestrix {

namespace {

std::optional<QString>& storage() {
    static std::optional<QString> text;
    return text;
}

} // namespace

std::optional<QString> FindPasteboard::string() {
    return storage();
}

void FindPasteboard::setString(const QString& text) {
    storage() = text;
}

} // namespace kestrix
