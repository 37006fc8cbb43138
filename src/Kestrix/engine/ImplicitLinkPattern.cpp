/*
 * Runs the link pattern over UTF-16 text with ICU. The pattern is compiled once and shared, while
 * each search makes its own matcher and hands matches to the visitor as they are found.
 */
#include "Kestrix/engine/ImplicitLinkPattern.h"

#include <unicode/regex.h>

#include <memory>

namespace kestrix {

namespace {

// Tries URL schemes first, then paths with a recognised prefix, then bare relative paths. The last
// kind needs a dot, so "src/main.cpp" matches and "and/or" does not. The raw literal passes
// backslashes to ICU as written.
constexpr char16_t pattern[] =
    uR"PAT((?:https?://|mailto:|ftp://|file:|ssh:|git://|ssh://|tel:|magnet:|ipfs://|ipns://|gemini://|gopher://|news:)(?:(?:\[[:0-9a-fA-F]+(?:[:0-9a-fA-F]*)+\](?::[0-9]+)?)|[\w\-.~:/?#@!$&*+,;=%]+(?:[\(\[]\w*[\)\]])?)+(?<![,.])|(?:\.\.\/|\.\/|(?<!\w)~\/|(?:[\w][\w\-.]*\/)*(?<!\w)\$[A-Za-z_]\w*\/|\.[\w][\w\-.]*\/|(?<![\w~\/])\/(?!\/))(?:(?=[\w\-.~:\/?#@!$&*+;=%]*\.)[\w\-.~:\/?#@!$&*+;=%]+(?:(?<!:) (?!\w+:\/\/)[\w\-.~:\/?#@!$&*+;=%]*[\/.])*(?<!:)(?: +(?= *$))?|(?![\w\-.~:\/?#@!$&*+;=%]*\.)[\w\-.~:\/?#@!$&*+;=%]+(?:(?<!:) (?!\w+:\/\/)[\w\-.~:\/?#@!$&*+;=%]+)*(?<!:)(?: +(?= *$))?)|(?=[\w\-.~:\/?#@!$&*+;=%]*\.)(?<!\w)[\w][\w\-.]*\/[\w\-.~:\/?#@!$&*+;=%]+(?:(?<!:) (?!\w+:\/\/)[\w\-.~:\/?#@!$&*+;=%]*[\/.])*(?<!:)(?: +(?= *$))?)PAT";

// Compiled at first use; a RegexPattern is safe to share, matchers are made per search.
const icu::RegexPattern* compiled() {
    // Initialisation of a local static is thread-safe and runs once, so a failed compile is
    // remembered as null and not retried.
    static const std::unique_ptr<icu::RegexPattern> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError error{};
        std::unique_ptr<icu::RegexPattern> result(
            icu::RegexPattern::compile(icu::UnicodeString(pattern), 0, error, status));
        return U_SUCCESS(status) ? std::move(result) : nullptr;
    }();
    return instance.get();
}

} // namespace

const char16_t* ImplicitLinkPattern::source() {
    return pattern;
}

bool ImplicitLinkPattern::available() {
    return compiled() != nullptr;
}

bool ImplicitLinkPattern::forEachMatch(std::u16string_view text,
                                       const std::function<bool(const Match&)>& visit) {
    const icu::RegexPattern* regex = compiled();
    if (regex == nullptr) {
        return false;
    }
    // The matcher reads the text in place; it must outlive the matcher.
    const icu::UnicodeString input(false, text.data(), static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(regex->matcher(input, status));
    if (U_FAILURE(status)) {
        return false;
    }
    matcher->setTimeLimit(timeLimit, status);
    while (U_SUCCESS(status) && matcher->find(status)) {
        const Match match{matcher->start(status), matcher->end(status)};
        // A visitor that returns false ends the loop with status still successful, so stopping
        // early is reported as true.
        if (U_FAILURE(status) || !visit(match)) {
            break;
        }
    }
    // A timeout makes find return false and sets status to an error. Earlier matches have been
    // visited by then, so the caller must discard what it collected when this is false.
    return U_SUCCESS(status);
}

} // namespace kestrix
