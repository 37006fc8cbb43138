#include "PelicarteMac/ProcessEntry.h"

#include "PelicarteKit/shell/ShellFeatures.h"

int main(int argc, char* argv[]) {
    return pelicarte::ProcessEntry::main(argc, argv, pelicarte::ShellFeatures());
}
