/*
 * Triples a number around one probe, in a unit apart from main's.
 */
#include "tests/pe/probe.h"

int leaf_in_other_file(int x) {
  int y = x * 3;
  PROBE(leaf_in_other_file, probe_sink = y);
  return y;
}
