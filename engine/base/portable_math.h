// Sine, cosine, exponential, logarithm and power that give the same bits on
// every machine. The system's own differ in the last bit now and then: the
// desktop's C library picks other code on a processor with fused
// multiply-add than on one without, and the page's is another library
// again. A pile of pieces turns such a bit into another ending, so the
// physics and the transforms it is fed from use these (Chipmunk's calls
// reach them through the link, see engine/physics/physics_world.cpp).
//
// Each is a fixed sequence of IEEE additions, multiplications and
// divisions in doubles, compiled without contraction (-ffp-contract=off),
// plus the exact operations (frexp, ldexp, fmod): the same on every
// conforming machine. They stay within a few units in the last place of
// the true value; exactness is not their point, sameness is.
#pragma once

namespace eng::portable {

double sin(double x);
double cos(double x);
// Both at once, the same as the two above.
void sincos(double x, double* s, double* c);
double exp(double x);
double log(double x);
// x to the power y, for every x and y (C's special cases: pow(1, y) and
// pow(x, 0) are 1, a negative x takes whole powers only).
double pow(double x, double y);

}  // namespace eng::portable
