// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
//
// Leaks on purpose, for the sanitizer build's test of its leak suppressions
// (LeakCheckTest.sh). The argument says what is lost at the end:
//   ours     a block of 4242 bytes of our own
//   libdbus  a message libdbus made, as the memory SDL's session bus keeps
//   both     the two
// Status 77 when libdbus cannot be loaded.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The only place the pointers are kept, and emptied again: nothing refers to
// the blocks once these functions return.
void* volatile g_kept = nullptr;

__attribute__((noinline)) void LoseOurs()
{
    g_kept = std::malloc(4242);
    std::memset(g_kept, 1, 4242);
    g_kept = nullptr;
}

// Loaded as SDL loads it, by name; a plain call libdbus answers without a
// bus, whose message is never unreferenced.
__attribute__((noinline)) bool LoseLibdbus()
{
    void* library = dlopen("libdbus-1.so.3", RTLD_NOW);
    if (library == nullptr) {
        std::fprintf(stderr, "libdbus-1.so.3 cannot be loaded: %s\n", dlerror());
        return false;
    }
    using NewMethodCall = void* (*)(const char*, const char*, const char*, const char*);
    auto newMethodCall = reinterpret_cast<NewMethodCall>(dlsym(library, "dbus_message_new_method_call"));
    if (newMethodCall == nullptr) {
        std::fprintf(stderr, "libdbus-1.so.3 has no dbus_message_new_method_call\n");
        return false;
    }
    g_kept = newMethodCall("org.zaravi.Nobody", "/org/zaravi/Nobody", "org.zaravi.Nobody", "Nothing");
    g_kept = nullptr;
    return true;
}

// Overwrites the stack the two functions used, so that no copy of their
// pointers is left where the leak check looks.
__attribute__((noinline)) void ClearStack()
{
    volatile char scratch[16384];
    for (volatile char& c : scratch)
        c = 0;
}

} // namespace

int main(int argc, char** argv)
{
    const char* what = argc > 1 ? argv[1] : "";
    const bool ours = std::strcmp(what, "ours") == 0 || std::strcmp(what, "both") == 0;
    const bool libdbus = std::strcmp(what, "libdbus") == 0 || std::strcmp(what, "both") == 0;
    if (!ours && !libdbus) {
        std::fprintf(stderr, "usage: %s ours|libdbus|both\n", argv[0]);
        return 2;
    }
    if (libdbus && !LoseLibdbus())
        return 77;
    if (ours)
        LoseOurs();
    ClearStack();
    return 0;
}
