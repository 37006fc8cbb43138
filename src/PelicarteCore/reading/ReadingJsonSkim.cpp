#include "PelicarteCore/reading/ReadingJsonSkim.h"

#include <QStringEncoder>
#include <QVarLengthArray>

#include <algorithm>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pelicarte::ReadingJsonSkim {

namespace {

// Anything the JSON reader might judge differently is left to it: deep nesting, exponents, long
// numbers, raw control characters, a NUL escape, lone surrogates and noncharacters.
constexpr int jsonSkimMaxDepth = 64;
constexpr qsizetype jsonSkimMaxNumberLength = 18;

bool jsonSkimIsNoncharacter(char32_t scalar) {
    return (scalar & 0xFFFE) == 0xFFFE || (scalar >= 0xFDD0 && scalar <= 0xFDEF);
}

// How many units from `at` on are plain ASCII inside a string: no quote, backslash, control
// character or unit beyond ASCII. Tool outputs are long runs of them.
const char* jsonSkimPlainRun(const char* at, const char* end) {
#ifdef __SSE2__
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; end - at >= 16; at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        // Bytes beyond ASCII are negative, so they count as below the space.
        const __m128i special = _mm_or_si128(
            _mm_cmplt_epi8(chunk, space),
            _mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)));
        if (const int mask = _mm_movemask_epi8(special))
            return at + __builtin_ctz(unsigned(mask));
    }
#endif
    while (at != end && uchar(*at) >= 0x20 && uchar(*at) < 0x80 && *at != '"' && *at != '\\')
        ++at;
    return at;
}

const char16_t* jsonSkimPlainRun(const char16_t* at, const char16_t* end) {
#ifdef __SSE2__
    const __m128i space = _mm_set1_epi16(0x20);
    const __m128i ascii = _mm_set1_epi16(0x7F);
    const __m128i quote = _mm_set1_epi16('"');
    const __m128i backslash = _mm_set1_epi16('\\');
    for (; end - at >= 8; at += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        // Units from 0x8000 on are negative, so they count as below the space.
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmplt_epi16(chunk, space), _mm_cmpgt_epi16(chunk, ascii)),
            _mm_or_si128(_mm_cmpeq_epi16(chunk, quote), _mm_cmpeq_epi16(chunk, backslash)));
        if (const int mask = _mm_movemask_epi8(special))
            return at + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    while (at != end && *at >= 0x20 && *at < 0x80 && *at != u'"' && *at != u'\\')
        ++at;
    return at;
}

// The character a one-letter escape stands for, when the JSON reader takes it written raw inside
// a string: it decodes strings without escapes at once and the rest a character at a time, so a
// tool output with line feeds cost it many times one without. Quotes and backslashes stay escaped.
char jsonSkimRawEscape(char32_t letter) {
    switch (letter) {
    case 'n':
        return '\n';
    case 't':
        return '\t';
    case 'r':
        return '\r';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case '/':
        return '/';
    default:
        return 0;
    }
}

// A part of the text the JSON reader gets otherwise: dropped, or written as one raw character.
struct JsonSkimEdit {
    qsizetype begin = 0;
    qsizetype end = 0;
    char raw = 0;
};

// Which paths still match where the walk stands, and whether every string below is skimmed, with
// how many units of each it keeps.
struct JsonSkimScope {
    quint32 matching = 0;
    bool below = false;
    qsizetype belowKept = 0;
};

template <typename Char> class JsonSkimmer {
public:
    JsonSkimmer(const Char* begin, const Char* end, std::span<const Path> paths, const Cut& cut)
        : m_begin(begin), m_at(begin), m_end(end), m_paths(paths), m_cut(cut) {}

    // Whether the text is one well-formed object or array with nothing but white space around.
    bool walk() {
        if (pathCount() > 32)
            return false;
        skipSpace();
        if (m_at == m_end || (*m_at != '{' && *m_at != '['))
            return false;
        const quint32 all = pathCount() == 32 ? ~0u : (1u << pathCount()) - 1;
        if (m_collecting && m_collectKey.isNull())
            noteCollected(*m_at == '[');
        if (!value(JsonSkimScope{all, false}, 0))
            return false;
        skipSpace();
        return m_at == m_end;
    }

    // Looks out for the last top-level member `key` and keeps its string when it had no escapes.
    void probe(QLatin1StringView key) { m_probeKey = key; }
    // The probed string, or null when the member was missing or no plain string.
    const Char* probedBegin() const { return m_probedBegin; }
    const Char* probedEnd() const { return m_probedEnd; }

    // Looks out for the array that is the top-level member `key`, or the text itself when `key` is
    // null, and notes where each of its elements stands.
    void collect(QLatin1StringView key) {
        m_collecting = true;
        m_collectKey = key;
    }
    // Whether that array was found, once.
    bool collected() const { return m_collectCount == 1 && m_collectedArray; }
    // Its elements, as offsets, in order.
    const QList<std::pair<qsizetype, qsizetype>>& elements() const { return m_elements; }

    // The parts of strings to drop or to write raw, as offsets, in order.
    const QVarLengthArray<JsonSkimEdit, 16>& edits() const { return m_edits; }

private:
    static char32_t unit(Char c) { return static_cast<std::make_unsigned_t<Char>>(c); }

    void skipSpace() {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r'))
            ++m_at;
    }

    bool value(JsonSkimScope scope, int depth) {
        if (m_at == m_end)
            return false;
        switch (*m_at) {
        case '{':
            return object(scope, depth);
        case '[':
            return array(scope, depth);
        case '"':
            return stringValue(scope, depth);
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return number();
        }
    }

    qsizetype pathCount() const { return qsizetype(m_paths.size() + m_cut.paths.size()); }
    const Path& pathAt(qsizetype i) const {
        return i < qsizetype(m_paths.size()) ? m_paths[i] : m_cut.paths[i - m_paths.size()];
    }
    qsizetype keptAt(qsizetype i) const { return i < qsizetype(m_paths.size()) ? 0 : m_cut.kept; }

    bool stringValue(JsonSkimScope scope, int depth) {
        const qsizetype open = m_at - m_begin;
        bool escaped = false;
        if (!string(escaped))
            return false;
        const qsizetype close = m_at - m_begin - 1;
        const std::optional<qsizetype> kept = keptHere(scope, depth);
        if (kept && close - (open + 1) > *kept) {
            const qsizetype dropped = open + 1 + wholeUnits(m_begin + open + 1, *kept);
            while (!m_edits.isEmpty() && m_edits.back().begin >= dropped)
                m_edits.pop_back();
            m_edits.append({dropped, close});
        }
        return true;
    }

    // How many units a string at this place keeps, or nothing when it is read whole.
    std::optional<qsizetype> keptHere(JsonSkimScope scope, int depth) const {
        std::optional<qsizetype> kept;
        if (scope.below)
            kept = scope.belowKept;
        for (qsizetype i = 0; i < pathCount(); ++i) {
            const Path& path = pathAt(i);
            if (!(scope.matching & (1u << i)))
                continue;
            if (qsizetype(path.size()) == depth ||
                (qsizetype(path.size()) > depth && path.begin()[depth] == QLatin1StringView("**")))
                kept = std::max(kept.value_or(0), keptAt(i));
        }
        return kept;
    }

    // The units of a walked string's contents, at most `kept` of them, that end on a whole
    // character or escape.
    static qsizetype wholeUnits(const Char* contents, qsizetype kept) {
        qsizetype at = 0;
        while (at < kept) {
            const qsizetype step = contents[at] == '\\' ? escapeUnits(contents + at)
                                                        : characterUnits(unit(contents[at]));
            if (at + step > kept)
                break;
            at += step;
        }
        return at;
    }

    // The units of an escape as written: twelve for a surrogate pair of hex escapes, six for
    // another hex escape, two for the rest.
    static qsizetype escapeUnits(const Char* escape) {
        if (escape[1] != 'u')
            return 2;
        const auto hex = [&](int i) { return QChar::toLower(unit(escape[i])); };
        const bool high =
            hex(2) == 'd' && (hex(3) == '8' || hex(3) == '9' || hex(3) == 'a' || hex(3) == 'b');
        return high ? 12 : 6;
    }

    static qsizetype characterUnits(char32_t lead);

    // The scope of a member (`key` set, raw) or of an element (`key` empty and `member` false).
    JsonSkimScope child(JsonSkimScope scope, int depth, bool member, const Char* keyBegin,
                        const Char* keyEnd) const {
        if (scope.below)
            return scope;
        JsonSkimScope inner;
        for (qsizetype i = 0; i < pathCount(); ++i) {
            const Path& path = pathAt(i);
            if (!(scope.matching & (1u << i)) || qsizetype(path.size()) <= depth)
                continue;
            const QLatin1StringView step = path.begin()[depth];
            if (step == QLatin1StringView("**")) {
                inner.belowKept = inner.below ? std::max(inner.belowKept, keptAt(i)) : keptAt(i);
                inner.below = true;
            } else if (member ? step != QLatin1StringView("*") && sameKey(step, keyBegin, keyEnd)
                              : step == QLatin1StringView("*"))
                inner.matching |= 1u << i;
        }
        return inner;
    }

public:
    static bool sameKey(QLatin1StringView step, const Char* begin, const Char* end) {
        if (begin == nullptr || end - begin != step.size())
            return false;
        for (qsizetype i = 0; i < step.size(); ++i) {
            if (unit(begin[i]) != uchar(step[i].toLatin1()))
                return false;
        }
        return true;
    }

private:
    bool object(JsonSkimScope scope, int depth) {
        if (depth >= jsonSkimMaxDepth)
            return false;
        ++m_at;
        skipSpace();
        if (m_at != m_end && *m_at == '}') {
            ++m_at;
            return true;
        }
        for (;;) {
            skipSpace();
            if (m_at == m_end || *m_at != '"')
                return false;
            const Char* keyBegin = m_at + 1;
            bool escaped = false;
            if (!string(escaped))
                return false;
            const Char* keyEnd = m_at - 1;
            skipSpace();
            if (m_at == m_end || *m_at != ':')
                return false;
            ++m_at;
            skipSpace();
            const bool probed = depth == 0 && !m_probeKey.isNull() && !escaped &&
                                sameKey(m_probeKey, keyBegin, keyEnd);
            const Char* valueBegin = m_at;
            if (depth == 0 && m_collecting && !m_collectKey.isNull() && !escaped &&
                sameKey(m_collectKey, keyBegin, keyEnd))
                noteCollected(*m_at == '[');
            if (!value(child(scope, depth, true, escaped ? nullptr : keyBegin, keyEnd), depth + 1))
                return false;
            if (probed)
                noteProbed(valueBegin);
            if (!nextOrClose('}'))
                return false;
            if (m_at[-1] == '}')
                return true;
        }
    }

    // The value just walked from `valueBegin` was the probed member's.
    void noteProbed(const Char* valueBegin) {
        m_probedBegin = m_probedEnd = nullptr;
        // A key given twice is left to the JSON reader's own rule.
        if (++m_probeCount > 1 || *valueBegin != '"')
            return;
        for (const Char* c = valueBegin + 1; c != m_at - 1; ++c) {
            if (*c == '\\')
                return;
        }
        m_probedBegin = valueBegin + 1;
        m_probedEnd = m_at - 1;
    }

    // The next value walked is the collected array when `isArray`.
    void noteCollected(bool isArray) {
        ++m_collectCount;
        m_collectedArray = isArray;
        m_nextIsCollected = isArray;
    }

    bool array(JsonSkimScope scope, int depth) {
        if (depth >= jsonSkimMaxDepth)
            return false;
        const bool collecting = std::exchange(m_nextIsCollected, false);
        ++m_at;
        skipSpace();
        if (m_at != m_end && *m_at == ']') {
            ++m_at;
            return true;
        }
        for (;;) {
            skipSpace();
            const Char* elementBegin = m_at;
            if (!value(child(scope, depth, false, nullptr, nullptr), depth + 1))
                return false;
            if (collecting)
                m_elements.append({elementBegin - m_begin, m_at - m_begin});
            if (!nextOrClose(']'))
                return false;
            if (m_at[-1] == ']')
                return true;
        }
    }

    // Steps over the comma or the closing bracket after a member or element.
    bool nextOrClose(char close) {
        skipSpace();
        if (m_at == m_end || (*m_at != ',' && *m_at != close))
            return false;
        ++m_at;
        return true;
    }

    bool literal(const char* word) {
        for (; *word; ++word, ++m_at) {
            if (m_at == m_end || unit(*m_at) != char32_t(*word))
                return false;
        }
        return true;
    }

    bool isDigit() const { return m_at != m_end && *m_at >= '0' && *m_at <= '9'; }

    bool number() {
        const Char* start = m_at;
        if (*m_at == '-')
            ++m_at;
        if (m_at != m_end && *m_at == '0') {
            ++m_at;
        } else {
            if (!isDigit())
                return false;
            while (isDigit())
                ++m_at;
        }
        if (m_at != m_end && *m_at == '.') {
            ++m_at;
            if (!isDigit())
                return false;
            while (isDigit())
                ++m_at;
        }
        if (m_at != m_end && (*m_at == 'e' || *m_at == 'E'))
            return false;
        return m_at - start <= jsonSkimMaxNumberLength;
    }

    // Steps over a string from its opening quote; `escaped` tells whether it held escapes.
    bool string(bool& escaped) {
        ++m_at;
        while (m_at != m_end) {
            m_at = jsonSkimPlainRun(m_at, m_end);
            if (m_at == m_end)
                return false;
            const char32_t c = unit(*m_at);
            if (c == '"') {
                ++m_at;
                return true;
            }
            if (c == '\\') {
                escaped = true;
                const qsizetype at = m_at - m_begin;
                if (!escape())
                    return false;
                if (const char raw = jsonSkimRawEscape(unit(m_begin[at + 1])))
                    m_edits.append({at, at + 2, raw});
            } else if (c < 0x20) {
                return false;
            } else if (c < 0x80) {
                ++m_at;
            } else if (!wideCharacter()) {
                return false;
            }
        }
        return false;
    }

    // Four hex digits after "\u".
    bool hexUnit(char32_t& out) {
        out = 0;
        for (int i = 0; i < 4; ++i, ++m_at) {
            if (m_at == m_end)
                return false;
            const char32_t c = unit(*m_at);
            const int digit = c >= '0' && c <= '9'   ? int(c - '0')
                              : c >= 'a' && c <= 'f' ? int(c - 'a' + 10)
                              : c >= 'A' && c <= 'F' ? int(c - 'A' + 10)
                                                     : -1;
            if (digit < 0)
                return false;
            out = out * 16 + char32_t(digit);
        }
        return true;
    }

    bool escape() {
        ++m_at;
        if (m_at == m_end)
            return false;
        const char32_t c = unit(*m_at);
        ++m_at;
        if (c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' ||
            c == 't')
            return true;
        char32_t first = 0;
        if (c != 'u' || !hexUnit(first) || first == 0 || (first >= 0xDC00 && first <= 0xDFFF))
            return false;
        if (first < 0xD800 || first > 0xDBFF)
            return !jsonSkimIsNoncharacter(first);
        char32_t second = 0;
        if (m_end - m_at < 2 || m_at[0] != '\\' || m_at[1] != 'u')
            return false;
        m_at += 2;
        if (!hexUnit(second) || second < 0xDC00 || second > 0xDFFF)
            return false;
        return !jsonSkimIsNoncharacter(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
    }

    // One character beyond ASCII inside a string: a surrogate pair, or strict UTF-8.
    bool wideCharacter();

    const Char* m_begin;
    const Char* m_at;
    const Char* m_end;
    std::span<const Path> m_paths;
    Cut m_cut;
    QVarLengthArray<JsonSkimEdit, 16> m_edits;
    QLatin1StringView m_probeKey;
    const Char* m_probedBegin = nullptr;
    const Char* m_probedEnd = nullptr;
    int m_probeCount = 0;
    bool m_collecting = false;
    QLatin1StringView m_collectKey;
    int m_collectCount = 0;
    bool m_collectedArray = false;
    bool m_nextIsCollected = false;
    QList<std::pair<qsizetype, qsizetype>> m_elements;
};

template <> qsizetype JsonSkimmer<char16_t>::characterUnits(char32_t lead) {
    return lead >= 0xD800 && lead <= 0xDBFF ? 2 : 1;
}

template <> qsizetype JsonSkimmer<char>::characterUnits(char32_t lead) {
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

template <> bool JsonSkimmer<char16_t>::wideCharacter() {
    const char32_t c = unit(*m_at);
    if (c >= 0xDC00 && c <= 0xDFFF)
        return false;
    if (c < 0xD800 || c > 0xDBFF) {
        ++m_at;
        return !jsonSkimIsNoncharacter(c);
    }
    if (m_end - m_at < 2 || unit(m_at[1]) < 0xDC00 || unit(m_at[1]) > 0xDFFF)
        return false;
    const char32_t scalar = 0x10000 + ((c - 0xD800) << 10) + (unit(m_at[1]) - 0xDC00);
    m_at += 2;
    return !jsonSkimIsNoncharacter(scalar);
}

template <> bool JsonSkimmer<char>::wideCharacter() {
    const char32_t lead = unit(*m_at);
    int length = 0;
    char32_t low = 0x80;
    char32_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return false;
    }
    if (m_end - m_at < length)
        return false;
    char32_t scalar = lead & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i) {
        const char32_t c = unit(m_at[i]);
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF))
            return false;
        scalar = (scalar << 6) | (c & 0x3F);
    }
    m_at += length;
    return !jsonSkimIsNoncharacter(scalar);
}

// The spans between the edits and the raw characters of the edits, in order.
template <typename Char, typename Append, typename AppendRaw>
void jsonSkimKeptSpans(const JsonSkimmer<Char>& skimmer, qsizetype size, Append append,
                       AppendRaw appendRaw) {
    qsizetype from = 0;
    for (const JsonSkimEdit& edit : skimmer.edits()) {
        append(from, edit.begin);
        if (edit.raw)
            appendRaw(edit.raw);
        from = edit.end;
    }
    append(from, size);
}

// Whether the walked record is one to drop: its probed type is plain, not blank and not read.
template <typename Char>
bool jsonSkimIsDropped(const JsonSkimmer<Char>& skimmer, std::span<const QLatin1StringView> read) {
    const Char* first = skimmer.probedBegin();
    const Char* last = skimmer.probedEnd();
    if (first == nullptr)
        return false;
    const bool blank = std::all_of(first, last, [](Char c) { return c == ' ' || c == '\t'; });
    return !blank && std::none_of(read.begin(), read.end(), [&](QLatin1StringView type) {
        return JsonSkimmer<Char>::sameKey(type, first, last);
    });
}

QByteArray jsonSkimOutput(const JsonSkimmer<char16_t>& skimmer, bool walked, QStringView text) {
    if (!walked || skimmer.edits().isEmpty())
        return text.toUtf8();
    QStringEncoder encoder(QStringEncoder::Utf8);
    QByteArray out(encoder.requiredSpace(text.size()), Qt::Uninitialized);
    char* write = out.data();
    jsonSkimKeptSpans(
        skimmer, text.size(),
        [&](qsizetype begin, qsizetype end) {
            write = encoder.appendToBuffer(write, text.sliced(begin, end - begin));
        },
        [&](char raw) { *write++ = raw; });
    out.truncate(write - out.data());
    return out;
}

QByteArray jsonSkimOutput(const JsonSkimmer<char>& skimmer, bool walked, QByteArrayView utf8) {
    if (!walked || skimmer.edits().isEmpty())
        return QByteArray::fromRawData(utf8.data(), utf8.size());
    QByteArray out;
    out.reserve(utf8.size());
    jsonSkimKeptSpans(
        skimmer, utf8.size(),
        [&](qsizetype begin, qsizetype end) { out.append(utf8.sliced(begin, end - begin)); },
        [&](char raw) { out.append(raw); });
    return out;
}

template <typename Char, typename View>
std::optional<QByteArray> jsonSkimRecord(View view, const Char* data, std::span<const Path> paths,
                                         const Cut& cut, QLatin1StringView key,
                                         std::span<const QLatin1StringView> read) {
    JsonSkimmer<Char> skimmer(data, data + view.size(), paths, cut);
    if (!key.isNull())
        skimmer.probe(key);
    const bool walked = skimmer.walk();
    if (walked && !key.isNull() && jsonSkimIsDropped(skimmer, read))
        return std::nullopt;
    return jsonSkimOutput(skimmer, walked, view);
}

template <typename Char, typename View>
std::optional<QList<View>> jsonSkimElements(View view, const Char* data, QLatin1StringView key) {
    JsonSkimmer<Char> skimmer(data, data + view.size(), {}, {});
    skimmer.collect(key);
    if (!skimmer.walk() || !skimmer.collected())
        return std::nullopt;
    QList<View> elements;
    elements.reserve(skimmer.elements().size());
    for (const auto& [begin, end] : skimmer.elements())
        elements.append(view.sliced(begin, end - begin));
    return elements;
}

} // namespace

QByteArray skimmed(QStringView text, std::span<const Path> paths, const Cut& cut) {
    return *jsonSkimRecord<char16_t>(text, text.utf16(), paths, cut, {}, {});
}

QByteArray skimmed(QByteArrayView utf8, std::span<const Path> paths, const Cut& cut) {
    return *jsonSkimRecord<char>(utf8, utf8.data(), paths, cut, {}, {});
}

std::optional<QByteArray> skimmedRecord(QStringView text, std::span<const Path> paths,
                                        QLatin1StringView key,
                                        std::span<const QLatin1StringView> read, const Cut& cut) {
    return jsonSkimRecord<char16_t>(text, text.utf16(), paths, cut, key, read);
}

std::optional<QByteArray> skimmedRecord(QByteArrayView utf8, std::span<const Path> paths,
                                        QLatin1StringView key,
                                        std::span<const QLatin1StringView> read, const Cut& cut) {
    return jsonSkimRecord<char>(utf8, utf8.data(), paths, cut, key, read);
}

std::optional<QList<QStringView>> arrayElements(QStringView text, QLatin1StringView key) {
    return jsonSkimElements<char16_t>(text, text.utf16(), key);
}

std::optional<QList<QByteArrayView>> arrayElements(QByteArrayView utf8, QLatin1StringView key) {
    return jsonSkimElements<char>(utf8, utf8.data(), key);
}

} // namespace pelicarte::ReadingJsonSkim
