// Libraries that only some runs need (sound, the image codecs) are mapped the
// first time they are needed, so a headless run, a test or the level bot
// never pays for loading them.
#pragma once

#include <dlfcn.h>

#include <string>

namespace eng::platform {

// Maps `soname` with every symbol bound now; nullptr and the reason when it
// cannot be loaded.
inline void* openSharedLibrary(const char* soname, std::string& why) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = dlerror();
        why = e ? e : std::string(soname) + " cannot be loaded";
    }
    return handle;
}

// Sets `fn` to the library's function `name`; false (and the reason, unless
// an earlier lookup already gave one) when the library lacks it.
template <class Fn>
bool bindSymbol(void* library, Fn& fn, const char* name, std::string& why) {
    fn = reinterpret_cast<Fn>(dlsym(library, name));
    if (!fn && why.empty()) why = std::string("no ") + name + " in the library";
    return fn != nullptr;
}

}  // namespace eng::platform
