// The module table: per module an initialisation and a finalisation, run in
// table order at start-up and in reverse order by the stop sequence. Only the
// modules whose initialisation has finished are ever finalised.
#pragma once

#include <cstdint>

namespace runtime {

using ModuleRoutine = void (*)();

struct ModuleEntry {
  ModuleRoutine initialization;
  ModuleRoutine finalization;
};

inline constexpr int kModuleCount = 4;

struct InitFinalTable {
  std::int32_t count;
  std::int32_t initialized;
  ModuleEntry modules[kModuleCount];
};

// Run-time core, back-trace, resource-string tables, console.
extern InitFinalTable INITFINAL;

void INITIALIZEUNITS();
void FINALIZEUNITS();

// Opens the standard channels as plain channels on the standard handles.
void SYSINITSTDIO();

}  // namespace runtime
