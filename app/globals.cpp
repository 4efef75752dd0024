/*
 * Static storage: everything starts at zero before the first stage.
 */
#include "app/globals.h"

namespace app {

double A[10][10];
std::int16_t N;
std::int16_t I;
std::int16_t J;
double S1;
double S2;
double S;

}  // namespace app
