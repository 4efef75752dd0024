// The program's allocation functions: the C++ ones on the C library's heap,
// doing what the standard library's own do (a new-handler is called while
// there is one, then std::bad_alloc is thrown).
//
// They are the program's own only for where they lie. The library's copies
// are linked in after its exception support and its name demangler, into the
// last stretch of the program's code, and the first delete there made the
// kernel map that whole stretch, 64 KiB of code that never runs. Here they
// lie with the code that calls them.
#include <cstdlib>
#include <new>

void* operator new(std::size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* p = std::malloc(size)) return p;
    const std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void operator delete(void* p) noexcept {
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
