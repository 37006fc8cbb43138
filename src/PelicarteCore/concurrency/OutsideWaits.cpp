/*
 * Keeps one process-wide atomic count, raised and lowered by each Scope, so scopes on different
 * threads need no lock.
 */
#include "PelicarteCore/concurrency/OutsideWaits.h"

#include <atomic>

namespace pelicarte {

namespace {

std::atomic<int>& waiting() {
    static std::atomic<int> count{0};
    return count;
}

} // namespace

OutsideWaits::Scope::Scope() {
    ++waiting();
}

OutsideWaits::Scope::~Scope() {
    --waiting();
}

int OutsideWaits::count() {
    return waiting();
}

} // namespace pelicarte
