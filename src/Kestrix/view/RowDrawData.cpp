/*
 * Joins one set of draw lists onto another, list by list, keeping the order within each.
 */
#include "Kestrix/view/RowDrawData.h"

namespace kestrix {

namespace {

template <typename Record>
void appendList(std::vector<Record>& to, const std::vector<Record>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

// A list added to the struct must be added here too, or its records go missing from the joined
// data. The other object must not be this one, since a vector can't insert a range of itself.
void RowDrawData::append(const RowDrawData& other) {
    appendList(backgroundCells, other.backgroundCells);
    appendList(glyphCellsGray, other.glyphCellsGray);
    appendList(glyphCellsColor, other.glyphCellsColor);
    appendList(decorationCells, other.decorationCells);
    appendList(underImageDraws, other.underImageDraws);
    appendList(placeholderImageDraws, other.placeholderImageDraws);
    appendList(overImageDraws, other.overImageDraws);
    appendList(otherImageDraws, other.otherImageDraws);
}

} // namespace kestrix
