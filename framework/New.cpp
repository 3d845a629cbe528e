// Allocation for framework programs: operator new is malloc and answers null
// when memory runs out. The programs are built without exceptions and every
// framework allocation checks for null, so the runtime's throwing operators
// (and the exception machinery they bring, ~100 KB) are not wanted.
// vek_win asks the linker for these definitions (-u __Znwj), so that they
// are used instead of the runtime's.
#include <new>
#include <stdlib.h>

void* operator new(size_t size) { return malloc(size ? size : 1); }
void* operator new[](size_t size) { return malloc(size ? size : 1); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return malloc(size ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return malloc(size ? size : 1); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }
