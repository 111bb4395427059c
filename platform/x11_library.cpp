#include "platform/x11_library.h"

#include <algorithm>
#include <array>
#include <dlfcn.h>

X11Library x11;

namespace {

// Finds a call in whichever of the libraries has it; 1 when found, 0 when not.
template <typename Call>
int resolve(Call& call, const char* name, const std::array<void*, 3>& libraries)
{
    for (void* library : libraries) {
        if (void* address = dlsym(library, name)) {
            call = reinterpret_cast<Call>(address);
            return 1;
        }
    }
    return 0;
}

#define X11_LIBRARY_COUNT(name) +1 // NOLINT(bugprone-macro-parentheses)
constexpr int callCount = 0 X11_LIBRARY_CALLS(X11_LIBRARY_COUNT);
#undef X11_LIBRARY_COUNT

bool loaded = false;

} // namespace

bool loadX11Library()
{
    if (loaded) {
        return true;
    }
    // Bound lazily, as a program linked with them is: the libraries' own calls are resolved when
    // first made, not all at once. The calls the layer makes are looked up one by one below.
    const std::array<void*, 3> libraries{dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL),
                                         dlopen("libXft.so.2", RTLD_LAZY | RTLD_LOCAL),
                                         dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_LOCAL)};
    int resolved = 0;
    if (std::find(libraries.begin(), libraries.end(), nullptr) == libraries.end()) {
#define X11_LIBRARY_RESOLVE(name) resolved += resolve(x11.name, #name, libraries);
        X11_LIBRARY_CALLS(X11_LIBRARY_RESOLVE)
#undef X11_LIBRARY_RESOLVE
    }
    loaded = resolved == callCount;
    if (!loaded) {
        for (void* library : libraries) {
            if (library != nullptr) {
                dlclose(library);
            }
        }
    }
    return loaded;
}
