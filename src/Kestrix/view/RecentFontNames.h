#pragma once

#include <QString>

#include <cstddef>
#include <deque>
#include <utility>

namespace kestrix {

// The names of the last few fonts asked for. Making a font's name costs a string or two, and a
// frame asks for the same two or three fonts once per glyph.
template <typename Font> class RecentFontNames {
public:
    static constexpr std::size_t capacity = 8;

    // The remembered name of an equal font, else make(font), remembered.
    template <typename Make> QString nameOf(const Font& font, Make make) {
        for (const auto& [known, name] : entries_) {
            if (known == font) {
                return name;
            }
        }
        if (entries_.size() == capacity) {
            entries_.pop_front();
        }
        entries_.emplace_back(font, make(font));
        return entries_.back().second;
    }

private:
    std::deque<std::pair<Font, QString>> entries_;
};

} // namespace kestrix
