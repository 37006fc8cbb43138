#include "PelicarteMac/AppFeatures.h"
#include "PelicarteMac/ProcessEntry.h"

int main(int argc, char* argv[]) {
    pelicarte::registerFeatureViews();
    return pelicarte::ProcessEntry::main(argc, argv, pelicarte::appFeatures());
}
