/*
 * Keeps payloads in one table shared by the whole process, beside a stack of released codes.
 * Interning takes the code released last, and raises the highest code only when that stack is
 * empty.
 */
#include "Kestrix/buffer/TinyAtom.h"

#include <vector>

namespace kestrix {

namespace {

struct AtomTable {
    std::unordered_map<std::uint16_t, std::string> map;
    std::vector<std::uint16_t> freeCodes;
    std::uint16_t highestCode = 0;
};

AtomTable& table() {
    static AtomTable instance;
    return instance;
}

} // namespace

// Equal values are not merged: each successful call takes a code of its own.
std::optional<TinyAtom> TinyAtom::lookup(std::string value) {
    AtomTable& atoms = table();
    std::uint16_t code = 0;
    if (!atoms.freeCodes.empty()) {
        code = atoms.freeCodes.back();
        atoms.freeCodes.pop_back();
    } else if (atoms.highestCode < maxCode) {
        // Incremented before use, so the first code is 1 and 0 stays free to mean no atom.
        code = ++atoms.highestCode;
    } else {
        return std::nullopt;
    }
    atoms.map.insert_or_assign(code, std::move(value));
    return TinyAtom{code};
}

void TinyAtom::release(std::uint16_t code) {
    AtomTable& atoms = table();
    // Only a code still in the map is freed, so a second release in a row cannot stack it twice.
    if (atoms.map.erase(code) != 0) {
        atoms.freeCodes.push_back(code);
    }
}

const std::unordered_map<std::uint16_t, std::string>& TinyAtom::map() {
    return table().map;
}

std::optional<std::string> TinyAtom::target() const {
    if (code == 0) {
        return std::nullopt;
    }
    const auto& atoms = table().map;
    const auto found = atoms.find(code);
    if (found == atoms.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace kestrix
