/*
 * Defaults all six special members, so a copied value shares the stores and services behind its
 * shared_ptr members, while its raw pointers stay unowned.
 */
#include "PelicarteKit/model/AppModelDependencies.h"

namespace pelicarte {

AppModelDependencies::AppModelDependencies() = default;
AppModelDependencies::AppModelDependencies(const AppModelDependencies&) = default;
AppModelDependencies::AppModelDependencies(AppModelDependencies&&) noexcept = default;
AppModelDependencies& AppModelDependencies::operator=(const AppModelDependencies&) = default;
AppModelDependencies& AppModelDependencies::operator=(AppModelDependencies&&) noexcept = default;
AppModelDependencies::~AppModelDependencies() = default;

} // namespace pelicarte
