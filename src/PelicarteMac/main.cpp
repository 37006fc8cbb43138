#include "PelicarteMac/LandedFeatures.h"
#include "PelicarteMac/ProcessEntry.h"

int main(int argc, char* argv[]) {
    pelicarte::registerLandedViews();
    return pelicarte::ProcessEntry::main(argc, argv, pelicarte::landedFeatures());
}
