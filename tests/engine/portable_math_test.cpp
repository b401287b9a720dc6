// The portable elementary functions: close to the true values, C's answers
// at the edges, and the ones Chipmunk really turns its bodies with.
#include "engine/base/portable_math.h"

#include <chipmunk/chipmunk.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace portable = eng::portable;

// The C library's cosine, past the link's hand-over of `cos` to the
// portable one (every test binary is linked as the game is).
extern "C" double __real_cos(double);

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// How many units in the last place `got` is off the long double `truth`.
double ulpsOff(double got, long double truth) {
    const double t = static_cast<double>(truth);
    const double ulp = std::nextafter(std::fabs(t), kInf) - std::fabs(t);
    return static_cast<double>(std::fabs(static_cast<long double>(got) - truth) / ulp);
}

struct Range {
    const char* what;
    double lo, hi;
    double ulps;  // the most it may be off
};

// The worst error over 20,000 points of [lo, hi], spread evenly in the
// logarithm where the range spans magnitudes (lo > 0).
template <class Portable, class Truth>
double worst(const Range& r, Portable fn, Truth truth, double* where) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const bool spread = r.lo > 0.0 && r.hi / r.lo > 1e3;
    double most = 0.0;
    for (int i = 0; i < 20000; ++i) {
        const double x = spread ? r.lo * std::pow(r.hi / r.lo, u(random)) : r.lo + (r.hi - r.lo) * u(random);
        const double off = ulpsOff(fn(x), truth(static_cast<long double>(x)));
        if (off > most) {
            most = off;
            *where = x;
        }
    }
    return most;
}

}  // namespace

TEST(PortableMath, SineAndCosineAreWithinAnUlpOrTwo) {
    // Bodies turn within a turn or two, wheels roll for hundreds of turns.
    const Range ranges[] = {
        {"within pi/4", -0.785, 0.785, 1.0},
        {"a few turns", -20.0, 20.0, 1.5},
        {"a wheel's angle", -5000.0, 5000.0, 1.5},
        {"up to the exact reduction's end", 1e5, 8e5, 1.5},
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.what);
        double at = 0.0;
        EXPECT_LE(worst(r, portable::sin, [](long double x) { return sinl(x); }, &at), r.ulps) << at;
        EXPECT_LE(worst(r, portable::cos, [](long double x) { return cosl(x); }, &at), r.ulps) << at;
    }
    // Right by a multiple of pi/2, where the reduction cancels most bits.
    for (double x : {355.0, 103993.0, 3.0 * 1.5707963267948966, 1.5707963267948966}) {
        SCOPED_TRACE(x);
        EXPECT_LE(ulpsOff(portable::sin(x), sinl(x)), 1.5);
        EXPECT_LE(ulpsOff(portable::cos(x), cosl(x)), 1.5);
    }
    // Far beyond: no longer accurate, still a point of the unit circle.
    for (double x : {1e7, -3e12, 1e300}) {
        const double s = portable::sin(x), c = portable::cos(x);
        EXPECT_NEAR(s * s + c * c, 1.0, 1e-12) << x;
    }
}

TEST(PortableMath, ExpLogAndPowAreWithinAFewUlps) {
    double at = 0.0;
    const Range exps[] = {{"e^x", -700.0, 700.0, 1.0}, {"near 0", -1e-3, 1e-3, 1.0}};
    for (const Range& r : exps) {
        SCOPED_TRACE(r.what);
        EXPECT_LE(worst(r, portable::exp, [](long double x) { return expl(x); }, &at), r.ulps) << at;
    }
    const Range logs[] = {{"small", 1e-300, 1e-3, 1.0}, {"near 1", 0.5, 2.0, 1.0}, {"large", 2.0, 1e300, 1.0}};
    for (const Range& r : logs) {
        SCOPED_TRACE(r.what);
        EXPECT_LE(worst(r, portable::log, [](long double x) { return logl(x); }, &at), r.ulps) << at;
    }
    // The powers Chipmunk takes each step: of the collision bias (and of a
    // damping) to the step's length, and the bias's own, 0.9 to the 60th.
    const Range bases[] = {{"to the step", 1e-6, 1.0, 2.0}};
    for (const Range& r : bases) {
        auto step = [](double x) { return portable::pow(x, 1.0 / 60.0); };
        EXPECT_LE(worst(r, step, [](long double x) { return powl(x, 1.0L / 60.0L); }, &at), r.ulps) << at;
    }
    const double nine = 1.0f - 0.1f;  // Chipmunk's 0.9, a float's
    EXPECT_LE(ulpsOff(portable::pow(nine, 60.0), powl(nine, 60.0L)), 4.0);
    EXPECT_LE(ulpsOff(portable::pow(10.0, -3.5), powl(10.0L, -3.5L)), 4.0);
}

TEST(PortableMath, EdgesAreCsOwn) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double got, want;
    };
    const Case cases[] = {
        {"sin(0)", portable::sin(0.0), 0.0},       {"cos(0)", portable::cos(0.0), 1.0},
        {"sin(inf)", portable::sin(kInf), nan},    {"cos(nan)", portable::cos(nan), nan},
        {"exp(0)", portable::exp(0.0), 1.0},       {"exp(-inf)", portable::exp(-kInf), 0.0},
        {"exp(inf)", portable::exp(kInf), kInf},   {"exp(710)", portable::exp(710.0), kInf},
        {"exp(-746)", portable::exp(-746.0), 0.0}, {"exp(nan)", portable::exp(nan), nan},
        {"log(1)", portable::log(1.0), 0.0},       {"log(0)", portable::log(0.0), -kInf},
        {"log(-1)", portable::log(-1.0), nan},     {"log(inf)", portable::log(kInf), kInf},
        {"pow(x, 0)", portable::pow(nan, 0.0), 1.0}, {"pow(1, y)", portable::pow(1.0, nan), 1.0},
        {"pow(-2, 3)", std::round(portable::pow(-2.0, 3.0)), -8.0},
        {"pow(-2, 2)", std::round(portable::pow(-2.0, 2.0)), 4.0},
        {"pow(-8, 1/3)", portable::pow(-8.0, 1.0 / 3.0), nan},
        {"pow(0, 2)", portable::pow(0.0, 2.0), 0.0}, {"pow(0, -1)", portable::pow(0.0, -1.0), kInf},
        {"pow(-0, -1)", portable::pow(-0.0, -1.0), -kInf},
        {"pow(2, inf)", portable::pow(2.0, kInf), kInf}, {"pow(0.5, inf)", portable::pow(0.5, kInf), 0.0},
        {"pow(2, -inf)", portable::pow(2.0, -kInf), 0.0}, {"pow(inf, -1)", portable::pow(kInf, -1.0), 0.0},
        {"pow(-inf, 3)", portable::pow(-kInf, 3.0), -kInf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::isnan(c.want)) {
            EXPECT_TRUE(std::isnan(c.got)) << c.got;
        } else {
            EXPECT_EQ(c.got, c.want);
        }
    }
    EXPECT_TRUE(std::signbit(portable::sin(-0.0)));
    // sincos gives both bits for bits.
    for (double x : {0.3, -2.0, 1234.5678}) {
        double s = 0.0, c = 0.0;
        portable::sincos(x, &s, &c);
        EXPECT_EQ(s, portable::sin(x));
        EXPECT_EQ(c, portable::cos(x));
    }
}

// The point of it all: Chipmunk itself turns a body with the portable
// functions, not with the C library's (which differ for some angles). A
// build that lets Chipmunk call the C library fails here.
TEST(PortableMath, ChipmunkTurnsItsBodiesWithThem) {
    double angle = 0.0;
    for (double a = 100.0; a < 100.0 + 20000 * 0.37; a += 0.37) {
        if (__real_cos(a) != portable::cos(a)) {
            angle = a;
            break;
        }
    }
    if (angle == 0.0) GTEST_SKIP() << "this C library's cosine is the portable one at every angle tried";
    cpBody* body = cpBodyNew(1.0, 1.0);
    cpBodySetAngle(body, angle);
    const cpVect turn = cpBodyGetRotation(body);
    EXPECT_EQ(turn.x, portable::cos(angle)) << angle;
    EXPECT_EQ(turn.y, portable::sin(angle)) << angle;
    cpBodyFree(body);
}
