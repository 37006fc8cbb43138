// Loses an allocation of its own through the allocator of glib or of pocketsphinx, as the named
// argument says, or with malloc in a callback that a library loaded from the given path runs
// ("callback <library>"): the leak check must report it whatever the suppressions let through.
#include <glib.h>
#include <sphinxbase/ckd_alloc.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace {

void* kept = nullptr;

void loseMemory() {
    kept = std::malloc(4096);
    kept = nullptr;
}

// Runs loseMemory from inside the library, which stays loaded for the check.
bool loseMemoryInCallbackFrom(const char* library) {
    void* const handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    using CallBack = void (*)(void (*)());
    const auto call = reinterpret_cast<CallBack>(dlsym(handle, "pelicarte_call_back"));
    if (!call)
        return false;
    call(&loseMemory);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "callback") == 0)
        return loseMemoryInCallbackFrom(argv[2]) ? 0 : 2;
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
