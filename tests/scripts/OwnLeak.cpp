// Loses an allocation of its own through the allocator of glib or of pocketsphinx, as the named
// argument says: the leak check must report it whatever the suppressions let through.
#include <glib.h>
#include <sphinxbase/ckd_alloc.h>

#include <cstring>

namespace {

void* kept = nullptr;

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    if (std::strcmp(argv[1], "glib") == 0)
        kept = g_malloc0(4096);
    else if (std::strcmp(argv[1], "pocketsphinx") == 0)
        kept = ckd_calloc(1, 4096);
    else
        return 2;
    // Dropped while the program still runs, so nothing reaches it at the check.
    kept = nullptr;
    return 0;
}
