#pragma once

#include "Kestrix/buffer/LineFragment.h"

#include <string>
#include <utility>
#include <vector>

namespace kestrix {

// One logical line of extracted text: its fragments in text order and their total length.
struct Line {
    std::vector<LineFragment> fragments;
    int length = 0;

    void add(LineFragment fragment) {
        length += fragment.length;
        fragments.push_back(std::move(fragment));
    }
    // "[]", or the fragment count, "/", the length, "= [" and each text followed by "][", a line
    // feed shown as \n.
    std::string debugDescription() const;
};

} // namespace kestrix
