#include "Kestrix/buffer/TinyAtom.h"

namespace kestrix {

namespace {

struct AtomTable {
    std::unordered_map<std::uint16_t, std::string> map;
    std::uint16_t lastUsed = 0;
    std::uint16_t lastCollected = 0;
};

AtomTable& table() {
    static AtomTable instance;
    return instance;
}

} // namespace

std::optional<TinyAtom> TinyAtom::lookup(std::string value) {
    AtomTable& atoms = table();
    if (atoms.lastUsed >= maxCode) {
        return std::nullopt;
    }
    const auto code = static_cast<std::uint16_t>(atoms.lastUsed + 1);
    atoms.map.insert_or_assign(code, std::move(value));
    atoms.lastUsed = code;
    return TinyAtom{code};
}

void TinyAtom::release(std::uint16_t code) {
    table().map.erase(code);
}

std::unordered_map<std::uint16_t, std::string>& TinyAtom::map() {
    return table().map;
}

std::uint16_t TinyAtom::lastUsed() {
    return table().lastUsed;
}

std::uint16_t TinyAtom::lastCollected() {
    return table().lastCollected;
}

void TinyAtom::setLastCollected(std::uint16_t code) {
    table().lastCollected = code;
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
