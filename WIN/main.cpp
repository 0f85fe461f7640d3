// The lab's entry point. The engine and its shell are still being built; the
// program says so rather than opening a window that does nothing.
#include <cstdio>

int main()
{
    std::puts("zaravi: the lab cannot start yet: its screen and engine are not built.");
    return 0;
}
