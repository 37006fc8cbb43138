#include "PelicarteApp/AppFeatures.h"
#include "PelicarteApp/ProcessEntry.h"

int main(int argc, char* argv[]) {
    return pelicarte::ProcessEntry::main(argc, argv, std::make_shared<pelicarte::AppFeatures>());
}
