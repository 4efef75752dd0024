// A small Windows program whose back-trace tables the Linux tests read.
// PROBE(name, statement) runs the statement and leaves a record in the
// section ".probes" of the image: the address right behind the statement's
// code (the image's fixed base included), the line and the name of the
// function. That address is inside the line's code or, when the next line's
// code starts there, the first address of the next line, which the search
// gives the line before: either way the probe's line.
#pragma once

// 64 bytes each, whatever the width of an address.
struct alignas(64) Probe {
  const void* address;
  int line;
  char function[40];
};
static_assert(sizeof(Probe) == 64);

// At most one in a function: the label's name is fixed. The whole use has to
// stand on one line.
#define PROBE(name, ...)                                                                        \
  do {                                                                                          \
    __VA_ARGS__;                                                                                \
    [[gnu::section(".probes"), gnu::used]] static const Probe probe = {&&probe_point, __LINE__, \
                                                                       #name};                  \
  probe_point:;                                                                                 \
  } while (0)

extern volatile int probe_sink;

int leaf_in_other_file(int x);

// Code from this header in the unit of the file that includes it (internal
// linkage: the probe of an inline function with external linkage would have
// to share its COMDAT).
static inline int header_function(int x) {
  PROBE(header_function, probe_sink = x);
  return x + 1;
}
