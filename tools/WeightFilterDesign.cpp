// Designs the weight stage's six linear-phase band-pass responses and writes
// them as a C++ source file. Each response is a long high-pass (a Kaiser-
// windowed sinc subtracted from an impulse) convolved with a short low-pass
// whose magnitude is exp of a polynomial in f^2; the low-pass gives the deep
// stop band, so the high-pass window only has to shape the low cut. The
// free parameters are fitted to the magnitude table below and the result is
// scaled to its centre tap and rounded to float, with single taps stepped by
// one unit in the last place where that deepens the stop band. The taps are checked
// against the table before anything is written, so a bad design stops the build.
//
// Usage: WeightFilterDesign <output.cpp>   (deterministic: no randomness)

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double none = std::numeric_limits<double>::quiet_NaN();

// Frequencies of the magnitude table and its three columns in dB. An entry
// with a bound instead of a value (the stop band) is NaN here; the bound sits
// in the matching stop-band table.
constexpr std::array<double, 15> tableHz { 0, 50, 100, 200, 300, 500, 750, 1000, 2000, 3000, 5000, 8000, 10000, 15000, 20000 };

struct Design
{
    double sampleRate;
    int taps;
    double centreTap;
    std::array<double, 15> targetDb;  // NaN where only a bound is given
    std::array<double, 15> boundDb;   // the response must stay below this, NaN where no bound
};

constexpr std::array<double, 15> column44100 { -49.4, -36.5, -24.3, -9.7, -2.8, -0.1, -0.3, -0.5, -2.2, -4.9, -14.1, -39.2, none, none, none };
constexpr std::array<double, 15> bound44100 { none, none, none, none, none, none, none, none, none, none, none, none, -67.7, -160, -150 };
constexpr std::array<double, 15> column48000 { -40.7, -32.1, -22.1, -9.3, -3.0, -0.1, -0.3, -0.5, -1.9, -4.2, -12.0, -32.8, -55.3, none, none };
constexpr std::array<double, 15> bound48000 { none, none, none, none, none, none, none, none, none, none, none, none, none, -160, -150 };
constexpr std::array<double, 15> columnHigh { -14.4, -13.7, -11.9, -7.6, -4.2, -0.8, -0.1, -0.1, -0.6, -1.3, -3.6, -9.4, -14.9, -36.2, none };
constexpr std::array<double, 15> boundHigh { none, none, none, none, none, none, none, none, none, none, none, none, none, none, -74.8 };

const std::array<Design, 6> designs { {
    { 44100, 473, 0.1469571, column44100, bound44100 },
    { 48000, 473, 0.1469837, column48000, bound48000 },
    { 88200, 473, 0.1482963, columnHigh, boundHigh },
    { 96000, 515, 0.1362029, columnHigh, boundHigh },
    { 176400, 945, 0.0740317, columnHigh, boundHigh },
    { 192000, 1029, 0.0680111, columnHigh, boundHigh },
} };

// Margin kept below every stop-band bound, in dB.
constexpr double stopBandMarginDb = 3.0;

double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 200 && term > 1.0e-17 * sum; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// Symmetric responses are stored by their right half: h[0] is the centre.
using HalfResponse = std::vector<double>;

// Real response of the centred (zero-phase) filter.
double zeroPhaseResponse (const HalfResponse& half, double hz, double sampleRate)
{
    const auto w = 2.0 * pi * hz / sampleRate;
    auto sum = half[0];
    for (size_t n = 1; n < half.size(); ++n)
        sum += 2.0 * half[n] * std::cos (w * (double) n);
    return sum;
}

double magnitude (const HalfResponse& half, double hz, double sampleRate)
{
    return std::abs (zeroPhaseResponse (half, hz, sampleRate));
}

double toDb (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-300)); }

HalfResponse convolve (const HalfResponse& a, const HalfResponse& b)
{
    const auto full = [] (const HalfResponse& h)
    {
        std::vector<double> out (2 * h.size() - 1);
        const auto c = h.size() - 1;
        for (size_t n = 0; n < h.size(); ++n)
            out[c + n] = out[c - n] = h[n];
        return out;
    };
    const auto fa = full (a), fb = full (b);
    std::vector<double> out (fa.size() + fb.size() - 1, 0.0);
    for (size_t i = 0; i < fa.size(); ++i)
        for (size_t j = 0; j < fb.size(); ++j)
            out[i + j] += fa[i] * fb[j];
    const auto c = (out.size() - 1) / 2;
    return HalfResponse (out.begin() + (long) c, out.end());
}

// Low-pass magnitude in dB: -(c1 u + c2 u^2 + c3 u^3), u = (f / 10 kHz)^2.
using LowPassShape = std::array<double, 3>;

double lowPassDb (const LowPassShape& c, double hz)
{
    const auto u = (hz / 10000.0) * (hz / 10000.0);
    return -(c[0] * u + c[1] * u * u + c[2] * u * u * u);
}

// Kernel of the low-pass by the trapezoid rule over one period (exact to
// rounding for a magnitude this smooth), truncated at halfLength.
HalfResponse lowPassKernel (const LowPassShape& c, double sampleRate, int halfLength)
{
    constexpr int points = 1024;
    static const auto cosines = []
    {
        std::vector<double> table (points);
        for (int k = 0; k < points; ++k)
            table[(size_t) k] = std::cos (2.0 * pi * k / points);
        return table;
    }();
    std::vector<double> magnitudes (points / 2 + 1);
    for (int m = 0; m <= points / 2; ++m)
        magnitudes[(size_t) m] = std::pow (10.0, lowPassDb (c, sampleRate * m / points) / 20.0);
    HalfResponse kernel ((size_t) halfLength + 1);
    for (int n = 0; n <= halfLength; ++n)
    {
        double sum = magnitudes[0] + magnitudes.back() * cosines[(size_t) ((points / 2 * n) % points)];
        for (int m = 1; m < points / 2; ++m)
            sum += 2.0 * magnitudes[(size_t) m] * cosines[(size_t) ((m * n) % points)];
        kernel[(size_t) n] = sum / points;
    }
    return kernel;
}

struct HighPassShape
{
    double cutoffHz, beta, gain;
};

HalfResponse highPassKernel (const HighPassShape& s, double sampleRate, int halfLength)
{
    HalfResponse h ((size_t) halfLength + 1);
    const auto fc = s.cutoffHz / sampleRate;
    for (int n = 0; n <= halfLength; ++n)
    {
        const auto x = (double) n / (halfLength + 1);
        const auto window = besselI0 (s.beta * std::sqrt (1.0 - x * x)) / besselI0 (s.beta);
        const auto sinc = n == 0 ? 2.0 * fc : std::sin (2.0 * pi * fc * n) / (pi * n);
        h[(size_t) n] = -s.gain * window * sinc;
    }
    h[0] += 1.0;
    return h;
}

// Solves the small normal equations of a least-squares fit (Gaussian elimination).
LowPassShape solve3 (std::array<std::array<double, 4>, 3> m)
{
    for (int col = 0; col < 3; ++col)
    {
        int pivot = col;
        for (int r = col + 1; r < 3; ++r)
            if (std::abs (m[(size_t) r][(size_t) col]) > std::abs (m[(size_t) pivot][(size_t) col]))
                pivot = r;
        std::swap (m[(size_t) col], m[(size_t) pivot]);
        for (int r = 0; r < 3; ++r)
            if (r != col)
            {
                const auto f = m[(size_t) r][(size_t) col] / m[(size_t) col][(size_t) col];
                for (int k = col; k < 4; ++k)
                    m[(size_t) r][(size_t) k] -= f * m[(size_t) col][(size_t) k];
            }
    }
    return { m[0][3] / m[0][0], m[1][3] / m[1][1], m[2][3] / m[2][2] };
}

struct Fit
{
    HalfResponse taps;
    double worstErrorDb = 0.0;
    double worstStopMarginDb = 0.0;
};

// Low-pass shape that, with the given high-pass and gain offset, best fits
// the table in the least-squares sense (dB).
LowPassShape fitLowPass (const Design& d, const std::array<double, tableHz.size()>& highPassDb, double offsetDb)
{
    std::array<std::array<double, 4>, 3> normal {};
    for (size_t j = 0; j < tableHz.size(); ++j)
    {
        auto target = d.targetDb[j];
        if (std::isnan (target))
            target = d.boundDb[j] - stopBandMarginDb;
        if (std::isnan (target) || target < -100.0)
            continue;
        const auto u = (tableHz[j] / 10000.0) * (tableHz[j] / 10000.0);
        const double basis[] = { -u, -u * u, -u * u * u };
        const auto rhs = target - offsetDb - highPassDb[j];
        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 3; ++c)
                normal[(size_t) r][(size_t) c] += basis[r] * basis[c];
            normal[(size_t) r][3] += basis[r] * rhs;
        }
    }
    return solve3 (normal);
}

// The response is the product of the two parts' responses, so the fit is
// scored without forming the convolution; the taps are formed on request.
Fit evaluate (const Design& d, const HighPassShape& hp, int lowPassHalf, bool withTaps = false)
{
    const auto highHalf = (d.taps - 1) / 2 - lowPassHalf;
    const auto highPass = highPassKernel (hp, d.sampleRate, highHalf);
    std::array<double, tableHz.size()> highPassDb {};
    for (size_t j = 0; j < tableHz.size(); ++j)
        highPassDb[j] = toDb (magnitude (highPass, tableHz[j], d.sampleRate));

    HalfResponse lowPass;
    double offsetDb = 0.0;
    for (int pass = 0; pass < 3; ++pass)
    {
        lowPass = lowPassKernel (fitLowPass (d, highPassDb, offsetDb), d.sampleRate, lowPassHalf);
        auto centre = highPass[0] * lowPass[0];
        for (size_t n = 1; n < lowPass.size(); ++n)
            centre += 2.0 * highPass[n] * lowPass[n];
        offsetDb = toDb (d.centreTap / centre);
    }

    Fit fit;
    fit.worstStopMarginDb = std::numeric_limits<double>::infinity();
    for (size_t j = 0; j < tableHz.size(); ++j)
    {
        const auto db = highPassDb[j] + toDb (magnitude (lowPass, tableHz[j], d.sampleRate)) + offsetDb;
        if (! std::isnan (d.targetDb[j]))
            fit.worstErrorDb = std::max (fit.worstErrorDb, std::abs (db - d.targetDb[j]));
        if (! std::isnan (d.boundDb[j]))
            fit.worstStopMarginDb = std::min (fit.worstStopMarginDb, d.boundDb[j] - db);
    }

    if (withTaps)
    {
        fit.taps = convolve (highPass, lowPass);
        const auto scale = d.centreTap / fit.taps[0];
        for (auto& t : fit.taps)
            t *= scale;
    }
    return fit;
}

double cost (const Fit& fit)
{
    return fit.worstErrorDb + 10.0 * std::max (0.0, stopBandMarginDb - fit.worstStopMarginDb);
}

// Plain Nelder-Mead over the three high-pass parameters.
HighPassShape minimise (const std::function<double (const HighPassShape&)>& f, HighPassShape start, int iterations)
{
    using Point = std::array<double, 3>;
    const auto toShape = [] (const Point& p) { return HighPassShape { p[0], p[1], p[2] }; };
    std::array<Point, 4> simplex { { { start.cutoffHz, start.beta, start.gain } } };
    const Point steps { 30.0, 1.0, 0.01 };
    for (int i = 1; i < 4; ++i)
    {
        simplex[(size_t) i] = simplex[0];
        simplex[(size_t) i][(size_t) i - 1] += steps[(size_t) i - 1];
    }
    std::array<double, 4> values {};
    for (int i = 0; i < 4; ++i)
        values[(size_t) i] = f (toShape (simplex[(size_t) i]));

    for (int iteration = 0; iteration < iterations; ++iteration)
    {
        std::array<int, 4> order { 0, 1, 2, 3 };
        std::sort (order.begin(), order.end(), [&] (int a, int b) { return values[(size_t) a] < values[(size_t) b]; });
        const auto best = (size_t) order[0], worst = (size_t) order[3], second = (size_t) order[2];
        Point centroid {};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                centroid[(size_t) k] += simplex[(size_t) order[(size_t) i]][(size_t) k] / 3.0;
        const auto along = [&] (double t)
        {
            Point p;
            for (int k = 0; k < 3; ++k)
                p[(size_t) k] = centroid[(size_t) k] + t * (simplex[worst][(size_t) k] - centroid[(size_t) k]);
            return p;
        };
        const auto reflected = along (-1.0);
        const auto reflectedValue = f (toShape (reflected));
        if (reflectedValue < values[best])
        {
            const auto expanded = along (-2.0);
            const auto expandedValue = f (toShape (expanded));
            simplex[worst] = expandedValue < reflectedValue ? expanded : reflected;
            values[worst] = std::min (expandedValue, reflectedValue);
        }
        else if (reflectedValue < values[second])
        {
            simplex[worst] = reflected;
            values[worst] = reflectedValue;
        }
        else
        {
            const auto contracted = along (0.5);
            const auto contractedValue = f (toShape (contracted));
            if (contractedValue < values[worst])
            {
                simplex[worst] = contracted;
                values[worst] = contractedValue;
            }
            else
                for (int i = 0; i < 4; ++i)
                    if ((size_t) i != best)
                    {
                        for (int k = 0; k < 3; ++k)
                            simplex[(size_t) i][(size_t) k] = 0.5 * (simplex[(size_t) i][(size_t) k] + simplex[best][(size_t) k]);
                        values[(size_t) i] = f (toShape (simplex[(size_t) i]));
                    }
        }
    }
    const auto best = (size_t) (std::min_element (values.begin(), values.end()) - values.begin());
    return toShape (simplex[best]);
}

// Short searches from a few starting points guard against a poor local minimum.
HighPassShape bestStart (const std::function<double (const HighPassShape&)>& f)
{
    HighPassShape best { 250.0, 5.0, 1.0 };
    auto bestValue = std::numeric_limits<double>::infinity();
    for (const auto beta : { 2.0, 5.0, 8.0 })
        for (const auto cutoff : { 180.0, 250.0 })
        {
            const auto candidate = minimise (f, { cutoff, beta, 1.0 }, 60);
            const auto value = f (candidate);
            if (value < bestValue)
            {
                best = candidate;
                bestValue = value;
            }
        }
    return best;
}

// Half-length at which the low-pass kernel has decayed far below float resolution.
int lowPassHalfLength (const Design& d)
{
    const auto shape = fitLowPass (d, {}, 0.0);
    const auto kernel = lowPassKernel (shape, d.sampleRate, 200);
    int half = 200;
    while (half > 1 && std::abs (kernel[(size_t) half - 1]) < 1.0e-13 * kernel[0])
        --half;
    return half;
}

std::vector<float> roundToFloat (const HalfResponse& taps)
{
    std::vector<float> half (taps.size());
    for (size_t n = 0; n < taps.size(); ++n)
        half[n] = (float) taps[n];
    return half;
}

// Bound of the stop band at f: that of the last bounded table row at or below
// f, NaN below the first one.
double stopBandBoundDb (const Design& d, double hz)
{
    auto bound = none;
    for (size_t j = 0; j < tableHz.size(); ++j)
        if (tableHz[j] <= hz && ! std::isnan (d.boundDb[j]))
            bound = d.boundDb[j];
    return bound;
}

// Rounding to float leaves an error floor near -155 dB, above the deepest
// bounds between the table's rows. Stepping single taps (never the centre)
// by one unit in the last place where that lowers a soft maximum of the
// response over the stop band pushes the floor down.
void refineRounding (const Design& d, std::vector<float>& half)
{
    // Four points per bin, so that no lobe hides between them.
    std::vector<double> omegas, limits, responses;
    const HalfResponse taps (half.begin(), half.end());
    for (double hz = 0.0; hz <= d.sampleRate / 2.0; hz += d.sampleRate / (4.0 * d.taps))
    {
        const auto bound = stopBandBoundDb (d, hz);
        if (std::isnan (bound))
            continue;
        omegas.push_back (2.0 * pi * hz / d.sampleRate);
        limits.push_back (std::pow (10.0, -(bound - 2.0 * stopBandMarginDb) / 20.0));
        responses.push_back (zeroPhaseResponse (taps, hz, d.sampleRate) * limits.back());
    }
    const auto points = omegas.size();
    std::vector<double> twiceCosines (half.size() * points);
    for (size_t n = 0; n < half.size(); ++n)
        for (size_t k = 0; k < points; ++k)
            twiceCosines[n * points + k] = 2.0 * std::cos (omegas[k] * (double) n) * limits[k];

    // Sum of eighth powers of the response relative to its limit.
    const auto softMaximum = [&] (size_t n, double delta)
    {
        double sum = 0.0;
        for (size_t k = 0; k < points; ++k)
        {
            const auto x = responses[k] + delta * twiceCosines[n * points + k];
            const auto x2 = x * x, x4 = x2 * x2;
            sum += x4 * x4;
        }
        return sum;
    };

    // A step is taken only for a real gain, which also ends the passes.
    for (bool changed = points > 0; changed;)
    {
        changed = false;
        for (size_t n = 1; n < half.size(); ++n)
            for (const auto towards : { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
            {
                const auto stepped = std::nextafter (half[n], towards);
                const auto delta = (double) stepped - (double) half[n];
                if (softMaximum (n, delta) >= 0.999 * softMaximum (n, 0.0))
                    continue;
                half[n] = stepped;
                for (size_t k = 0; k < points; ++k)
                    responses[k] += delta * twiceCosines[n * points + k];
                changed = true;
            }
    }
}

// What the rounded taps must reach: the table within a quarter of a dB and
// every stop-band bound, between the rows too, with a dB to spare (the
// project's test asks less).
bool meetsTable (const Design& d, const std::vector<float>& half)
{
    const HalfResponse taps (half.begin(), half.end());
    bool ok = true;
    for (size_t j = 0; j < tableHz.size(); ++j)
    {
        const auto db = toDb (magnitude (taps, tableHz[j], d.sampleRate));
        const auto missesValue = ! std::isnan (d.targetDb[j]) && std::abs (db - d.targetDb[j]) > 0.25;
        const auto missesBound = ! std::isnan (d.boundDb[j]) && db > d.boundDb[j] - 1.0;
        if (missesValue || missesBound)
        {
            std::fprintf (stderr, "%d Hz response misses the table at %g Hz: %.2f dB\n", (int) d.sampleRate, tableHz[j], db);
            ok = false;
        }
    }
    for (double hz = 0.0; hz <= d.sampleRate / 2.0; hz += d.sampleRate / (4.0 * d.taps))
    {
        const auto db = toDb (magnitude (taps, hz, d.sampleRate));
        if (db > stopBandBoundDb (d, hz) - 1.0)
        {
            std::fprintf (stderr, "%d Hz response rises above its stop-band bound at %.0f Hz: %.2f dB\n", (int) d.sampleRate, hz, db);
            ok = false;
        }
    }
    return ok;
}

void writeSource (std::FILE* out, const Design& d, const std::vector<float>& half)
{
    std::fprintf (out, "static const float taps%d[%d] = {\n", (int) d.sampleRate, d.taps);
    const auto centre = (int) half.size() - 1;
    for (int i = 0; i < d.taps; ++i)
        std::fprintf (out, "    %.9gf,\n", (double) half[(size_t) std::abs (i - centre)]);
    std::fprintf (out, "};\n\n");
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output.cpp>\n", argv[0]);
        return 2;
    }

    std::vector<std::vector<float>> results;
    for (const auto& d : designs)
    {
        const auto lowHalf = lowPassHalfLength (d);
        const auto objective = [&] (const HighPassShape& s) { return cost (evaluate (d, s, lowHalf)); };
        auto shape = bestStart (objective);
        shape = minimise (objective, shape, 400);
        const auto fit = evaluate (d, shape, lowHalf, true);
        std::fprintf (stderr, "%6d Hz: low-pass half %d, cut-off %.1f Hz, beta %.3f, gain %.5f, worst %.3f dB, stop margin %.1f dB\n",
                      (int) d.sampleRate, lowHalf, shape.cutoffHz, shape.beta, shape.gain, fit.worstErrorDb, fit.worstStopMarginDb);
        results.push_back (roundToFloat (fit.taps));
        refineRounding (d, results.back());
        if (! meetsTable (d, results.back()))
            return 1;
    }

    std::FILE* out = std::fopen (argv[1], "w");
    if (out == nullptr)
        return 1;
    std::fprintf (out, "// Generated by tools/WeightFilterDesign.cpp; do not edit.\n\n#include \"dsp/WeightImpulseResponses.h\"\n\n");
    for (size_t i = 0; i < designs.size(); ++i)
        writeSource (out, designs[i], results[i]);
    std::fprintf (out, "const std::array<WeightImpulseResponse, 6>& weightImpulseResponses()\n{\n    static const std::array<WeightImpulseResponse, 6> responses { {\n");
    for (const auto& d : designs)
        std::fprintf (out, "        { %.1f, %d, taps%d },\n", d.sampleRate, d.taps, (int) d.sampleRate);
    std::fprintf (out, "    } };\n    return responses;\n}\n");
    return std::fclose (out) == 0 ? 0 : 1;
}
