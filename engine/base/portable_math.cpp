// The classic scheme of the BSD and Sun math libraries, written out in
// plain double arithmetic: an argument reduced exactly where it can be,
// then a short polynomial on a small interval. Only +, -, *, / and the
// exact frexp, ldexp and fmod are used, in a fixed order, so that every
// machine rounds every step alike.
#include "engine/base/portable_math.h"

#include <cmath>
#include <limits>

namespace eng::portable {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The nearest whole number (ties to even) of |x| < 2^51: adding 1.5 * 2^52
// leaves no bits for a fraction.
double nearest(double x) {
    constexpr double kShift = 0x1.8p52;
    return (x + kShift) - kShift;
}

// ---- sine and cosine ---------------------------------------------------------

// pi/2 in parts: the leading ones have 33 bits, so that n times them is
// exact for |n| < 2^20; each "t" is what its part leaves of pi/2.
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kPio2_1 = 0x1.921fb544p+0;
constexpr double kPio2_2 = 0x1.0b4611a6p-34;
constexpr double kPio2_2t = 0x1.3198a2e037073p-69;
constexpr double kPiOver4 = 0x1.921fb54442d18p-1;
// Beyond this, n no longer fits the parts: such an angle is first brought
// within a turn (fmod is exact; the double's 2 pi is not, which only costs
// accuracy there).
constexpr double kMediumLimit = 0x1p19 * 0x1.921fb54442d18p+0;
constexpr double kTwoPi = 0x1.921fb54442d18p+2;

struct Reduced {
    double hi, lo;  // x - n pi/2, in two parts
    int quadrant;   // n mod 4
};

Reduced reduce(double x) {
    if (std::fabs(x) <= kPiOver4) return {x, 0.0, 0};
    if (!std::isfinite(x)) return {kNaN, kNaN, 0};  // n would be no number
    if (!(std::fabs(x) < kMediumLimit)) x = std::fmod(x, kTwoPi);
    if (std::fabs(x) <= kPiOver4) return {x, 0.0, 0};
    const double n = nearest(x * kTwoOverPi);
    // x - n pi/2 to twice a double's bits: the first two parts exactly, the
    // third folded in with what the subtraction lost.
    const double t = x - n * kPio2_1;
    double w = n * kPio2_2;
    const double r = t - w;
    w = n * kPio2_2t - ((t - r) - w);
    const double hi = r - w;
    return {hi, (r - hi) - w, static_cast<int>(static_cast<long long>(n) & 3)};
}

// On [-pi/4, pi/4], x + y the angle (y a small tail).
double sinKernel(double x, double y) {
    constexpr double S1 = -0x1.5555555555549p-3, S2 = 0x1.111111110f8a6p-7,
                     S3 = -0x1.a01a019c161d5p-13, S4 = 0x1.71de357b1fe7dp-19,
                     S5 = -0x1.ae5e68a2b9cebp-26, S6 = 0x1.5d93a5acfd57cp-33;
    const double z = x * x, w = z * z;
    const double r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
    const double v = z * x;
    return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

double cosKernel(double x, double y) {
    constexpr double C1 = 0x1.555555555554cp-5, C2 = -0x1.6c16c16c15177p-10,
                     C3 = 0x1.a01a019cb159p-16, C4 = -0x1.27e4f809c52adp-22,
                     C5 = 0x1.1ee9ebdb4b1c4p-29, C6 = -0x1.8fae9be8838d4p-37;
    const double z = x * x, w = z * z;
    const double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
    const double hz = 0.5 * z, one = 1.0 - hz;
    return one + (((1.0 - one) - hz) + (z * r - x * y));
}

// ---- exponential and logarithm -----------------------------------------------

// ln 2 in two parts, the first with 32 bits (k times it is exact for |k| < 2^21).
constexpr double kLn2Hi = 0x1.62e42feep-1;
constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;

}  // namespace

double sin(double x) {
    if (x == 0.0) return x;  // keeps the sign of a zero
    const Reduced a = reduce(x);
    switch (a.quadrant) {
        case 0: return sinKernel(a.hi, a.lo);
        case 1: return cosKernel(a.hi, a.lo);
        case 2: return -sinKernel(a.hi, a.lo);
        default: return -cosKernel(a.hi, a.lo);
    }
}

double cos(double x) {
    const Reduced a = reduce(x);
    switch (a.quadrant) {
        case 0: return cosKernel(a.hi, a.lo);
        case 1: return -sinKernel(a.hi, a.lo);
        case 2: return -cosKernel(a.hi, a.lo);
        default: return sinKernel(a.hi, a.lo);
    }
}

void sincos(double x, double* s, double* c) {
    *s = sin(x);
    *c = cos(x);
}

double exp(double x) {
    constexpr double kInvLn2 = 0x1.71547652b82fep+0;
    constexpr double P1 = 0x1.555555555553ep-3, P2 = -0x1.6c16c16bebd93p-9,
                     P3 = 0x1.1566aaf25de2cp-14, P4 = -0x1.bbd41c5d26bf1p-20,
                     P5 = 0x1.6376972bea4d0p-25;
    if (std::isnan(x)) return x;
    if (x > 0x1.62e42fefa39efp+9) return kInf;
    if (x < -0x1.74910d52d3051p+9) return 0.0;
    if (std::fabs(x) < 0x1p-28) return 1.0 + x;
    // x = k ln 2 + r, |r| <= ln 2 / 2; e^r from a rational approximation.
    const double k = nearest(x * kInvLn2);
    const double hi = x - k * kLn2Hi, lo = k * kLn2Lo;
    const double r = hi - lo, t = r * r;
    const double c = r - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
    const double y = 1.0 - ((lo - (r * c) / (2.0 - c)) - hi);
    return std::ldexp(y, static_cast<int>(k));
}

double log(double x) {
    constexpr double Lg1 = 0x1.5555555555593p-1, Lg2 = 0x1.999999997fa04p-2,
                     Lg3 = 0x1.2492494229359p-2, Lg4 = 0x1.c71c51d8e78afp-3,
                     Lg5 = 0x1.7466496cb03dep-3, Lg6 = 0x1.39a09d078c69fp-3,
                     Lg7 = 0x1.2f112df3e5244p-3;
    constexpr double kSqrtHalf = 0x1.6a09e667f3bcdp-1;
    if (std::isnan(x) || x < 0.0) return kNaN;
    if (x == 0.0) return -kInf;
    if (std::isinf(x)) return x;
    // x = 2^k m, m within [sqrt(1/2), sqrt(2)); log(m) = log((1 + s) / (1 - s)).
    int k = 0;
    double m = std::frexp(x, &k);
    if (m < kSqrtHalf) {
        m *= 2.0;
        --k;
    }
    const double f = m - 1.0;
    const double s = f / (2.0 + f), z = s * s, w = z * z;
    const double t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
    const double t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
    const double hfsq = 0.5 * f * f, dk = k;
    return dk * kLn2Hi - ((hfsq - (s * (hfsq + t2 + t1) + dk * kLn2Lo)) - f);
}

double pow(double x, double y) {
    if (y == 0.0 || x == 1.0) return 1.0;
    if (std::isnan(x) || std::isnan(y)) return kNaN;
    const bool whole = std::isinf(y) || std::floor(y) == y;
    const bool odd = whole && std::isfinite(y) && std::fabs(std::fmod(y, 2.0)) == 1.0;
    if (x < 0.0) {
        if (!whole) return kNaN;
        const double r = pow(-x, y);
        return odd ? -r : r;
    }
    if (x == 0.0) {
        const double r = y > 0.0 ? 0.0 : kInf;
        return odd ? std::copysign(r, x) : r;
    }
    if (std::isinf(y)) return (x > 1.0) == (y > 0.0) ? kInf : 0.0;
    if (std::isinf(x)) return y > 0.0 ? kInf : 0.0;
    return exp(y * log(x));
}

}  // namespace eng::portable
