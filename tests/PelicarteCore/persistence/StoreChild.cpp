// A process that saves a server store as the store tests tell it:
//   store-child servers <file> <number>  prints "ready", waits for a line, saves its distinct
//                                        lists, prints "done";
//   store-child endless <file>           saves two big lists in turn, printing "saved" after each,
//                                        until it is killed;
//   store-child tags <file>              saves a big tag list the same way.
#include "PelicarteCore/persistence/ServerStore.h"
#include "PelicarteCore/persistence/TagStore.h"
#include "StoreChildLists.h"

#include <iostream>
#include <string>

using namespace pelicarte;
using namespace pelicarte::testing;

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    const std::string mode = argv[1];
    const QString file = QString::fromLocal8Bit(argv[2]);
    if (mode == "tags") {
        TagStore tags(file);
        const QList<Tag> list = bigTagList();
        for (;;) {
            tags.saveAll(list);
            std::cout << "saved" << std::endl;
        }
    }
    ServerStore store(file);
    if (mode == "servers" && argc == 4) {
        const int number = std::stoi(argv[3]);
        std::cout << "ready" << std::endl;
        std::string go;
        std::getline(std::cin, go);
        for (int save = 0; save < savesPerChild; ++save)
            store.saveAll(distinctList(number, save));
        std::cout << "done" << std::endl;
        return 0;
    }
    if (mode == "endless") {
        for (int round = 0;; ++round) {
            store.saveAll(bigList(round % 2 == 0 ? 0 : 5000));
            std::cout << "saved" << std::endl;
        }
    }
    return 2;
}
