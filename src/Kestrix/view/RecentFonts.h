#pragma once

#include <QString>

#include <cstddef>
#include <deque>
#include <utility>

namespace kestrix {

// Values made from the last few fonts asked for, such as their names. Making one costs a string or
// two, and a frame asks for the same two or three fonts once per run or glyph.
template <typename Font, typename Value = QString, std::size_t Capacity = 8> class RecentFonts {
public:
    static constexpr std::size_t capacity = Capacity;

    // The remembered value of an equal font, else make(font), remembered. The reference holds
    // until capacity other fonts have been asked for.
    template <typename Make> const Value& valueOf(const Font& font, Make make) {
        for (const auto& [known, value] : entries_) {
            if (known == font) {
                return value;
            }
        }
        if (entries_.size() == capacity) {
            entries_.pop_front();
        }
        entries_.emplace_back(font, make(font));
        return entries_.back().second;
    }

private:
    std::deque<std::pair<Font, Value>> entries_;
};

} // namespace kestrix
