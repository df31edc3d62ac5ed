// bench-links: kalvo_app
// What thousands of unusable device strings cost at start: taking the --dmx
// options out of the command line, applying the list (every string parsed
// and refused), and making the start-up message. Each step is timed per
// string for 2,000 and for 20,000 strings, the two sizes taking turns in
// rounds; the figure is the ratio of the per-string times (20,000 / 2,000):
// about 1 when the cost grows with the number of strings, about 10 when it
// grows with its square.
#include "app/CCommandLine.h"
#include "app/CStartupWarnings.h"
#include "drmx/CDrMXConfig.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

QStringList arguments(int n)
{
    QStringList arrArgs{QStringLiteral("kalvo-cf"), QStringLiteral("--dmx"), QStringLiteral("loopback://1")};
    for (int i = 0; i < n; ++i)
        arrArgs << QStringLiteral("--dmx") << QStringLiteral("bad%1://x").arg(i);
    return arrArgs;
}

struct Sample
{
    double parse, apply, text;  // ns per string
};

Sample run(int n)
{
    const QStringList arrArgs = arguments(n);
    QElapsedTimer t;
    t.start();
    const CCommandLine line = CCommandLine::Parse(arrArgs);
    const double parse = static_cast<double>(t.nsecsElapsed());
    t.restart();
    const QStringList arrErrors = CDrMXConfig::Apply(line.m_arrDevices);
    const double apply = static_cast<double>(t.nsecsElapsed());
    t.restart();
    const QString strText = CStartupWarnings::Text(arrErrors);
    const double text = static_cast<double>(t.nsecsElapsed());
    if (arrErrors.size() != n || strText.isEmpty())
        std::fprintf(stderr, "unexpected: %lld refusals for %d strings\n", static_cast<long long>(arrErrors.size()), n);
    return {parse / n, apply / n, text / n};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const char* env = std::getenv("KALVO_BAD_DEVICES_ROUNDS");
    const int nRounds = env ? std::max(1, std::atoi(env)) : 5;
    const int sizes[] = {2000, 20000};
    std::vector<double> figures[2][3];
    for (int r = 0; r < nRounds; ++r) {
        for (int s = 0; s < 2; ++s) {
            const Sample sample = run(sizes[s]);
            figures[s][0].push_back(sample.parse);
            figures[s][1].push_back(sample.apply);
            figures[s][2].push_back(sample.text);
        }
    }
    CDrMXConfig::Apply({});
    const char* names[] = {"command line", "apply list  ", "message     "};
    std::printf("unusable device strings, %d rounds (median ns per string)\n", nRounds);
    for (int k = 0; k < 3; ++k) {
        const double small = median(figures[0][k]);
        const double large = median(figures[1][k]);
        std::printf("  %s  2,000: %9.0f  20,000: %9.0f  ratio %.2f\n", names[k], small, large,
                    small > 0 ? large / small : 0.0);
    }
    return 0;
}
