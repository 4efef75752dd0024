// The exercise's state: the matrix, its order, the two shared loop counters
// and the sums. The two procedures talk to each other only through these.
#pragma once

#include <cstdint>

namespace app {

inline constexpr std::int32_t kLowIndex = 1;
inline constexpr std::int32_t kHighIndex = 10;

// Element (I, J) is A[I - 1][J - 1]: ten rows of ten doubles, row after row.
extern double A[10][10];
extern std::int16_t N;
extern std::int16_t I;
extern std::int16_t J;
extern double S1;
extern double S2;
extern double S;

void INPUTOUTPUT();
void SUMMA();

}  // namespace app
