// The supervisor's rule: a desk that dies by a signal is started again, one
// that ends by itself is not, and five restarts within a minute are the last.
#include "app/CKeepRunning.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {
// Packs a normal exit the way a wait status holds it, with the code in the second byte: exited(2)
// is 0x200, and its low seven bits of zero mean no signal.
int exited(int nStatus) { return (nStatus & 0xff) << 8; }
// A death by signal: the signal number alone in the low seven bits, with nothing in the exit byte.
int killedBy(int nSignal) { return nSignal & 0x7f; }
QString asWritten(const char* psz) { return QString::fromUtf8(psz); }
}  // namespace

TEST(KeepRunningTest, OnlyADeskThatDiedIsStartedAgain)
{
    const struct {
        const char* what;
        int nStatus;
        bool bStopping;
        bool bRestart;
        int nExit;
    } cases[] = {
        {"the operator quit", exited(0), false, false, 0},
        {"a show that cannot be opened", exited(1), false, false, 1},
        {"a bad option", exited(2), false, false, 2},
        {"a crash", killedBy(SIGSEGV), false, true, 0},
        {"an abort", killedBy(SIGABRT), false, true, 0},
        {"killed", killedBy(SIGKILL), false, true, 0},
        {"ended with the supervisor", killedBy(SIGTERM), true, false, 128 + SIGTERM},
        {"Ctrl+C in the terminal", killedBy(SIGINT), true, false, 128 + SIGINT},
    };
    for (const auto& c : cases) {
        std::vector<double> arrRestarts;
        // Each case starts with no restart history, at time 1000. A restart appends one entry,
        // which the size check below counts.
        const auto decision = CKeepRunning::Decide(c.nStatus, c.bStopping, arrRestarts, 1000.0);
        EXPECT_EQ(decision.bRestart, c.bRestart) << c.what;
        if (!c.bRestart) {
            // Checked only when there is no restart. A normal exit passes its own code on, and
            // SIGTERM or SIGINT while stopping gives 128 plus the signal's number.
            EXPECT_EQ(decision.nExitStatus, c.nExit) << c.what;
        }
        EXPECT_EQ(arrRestarts.size(), c.bRestart ? 1u : 0u) << c.what;
    }
}

TEST(KeepRunningTest, FiveRestartsAMinuteAreTheLast)
{
    std::vector<double> arrRestarts;
    double dNow = 100.0;
    for (int n = 1; n <= CKeepRunning::kMaxRestarts; ++n) {
        // The restarts come five seconds apart from 105 on. Each is allowed while under the limit,
        // and nRestarts counts them 1, 2 and so on.
        const auto decision = CKeepRunning::Decide(killedBy(SIGSEGV), false, arrRestarts, dNow += 5.0);
        ASSERT_TRUE(decision.bRestart) << n;
        EXPECT_EQ(decision.nRestarts, n);
    }
    const auto giveUp = CKeepRunning::Decide(killedBy(SIGSEGV), false, arrRestarts, dNow += 5.0);
    EXPECT_FALSE(giveUp.bRestart);
    // Giving up passes the crash on as 128 plus the signal's number.
    EXPECT_EQ(giveUp.nExitStatus, 128 + SIGSEGV);
    const QString strWhy = CKeepRunning::Text(giveUp, asWritten);
    EXPECT_TRUE(strWhy.contains(QStringLiteral("SIGSEGV")) && strWhy.contains(QStringLiteral("再起動をやめます")))
        << strWhy.toStdString();
    // Once the first restart is a minute old, there is room for one more.
    const auto later = CKeepRunning::Decide(killedBy(SIGSEGV), false, arrRestarts, 105.0 + 60.0);
    EXPECT_TRUE(later.bRestart);
    EXPECT_TRUE(CKeepRunning::Text(later, asWritten).contains(QStringLiteral("再起動します")));
}
