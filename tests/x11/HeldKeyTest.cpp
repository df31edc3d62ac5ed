// Keys held down on a real X server: the X server's own auto-repeat, keys
// pressed through XTEST (xdotool), as an operator's keyboard sends them.
#include "app/AppFixture.h"
#include "desk/CCrossFader.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

// Counts the presses of one key that reach a widget.
class CPressCounter : public QObject
{
public:
    CPressCounter(QObject* pTarget, int nKey) : m_nKey(nKey) { pTarget->installEventFilter(this); }
    int m_nPresses = 0;

protected:
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(pEvent)->key() == m_nKey)
            ++m_nPresses;
        return false;
    }

private:
    int m_nKey;
};

bool xdotool(const QStringList& arrArgs)
{
    return QProcess::execute(QStringLiteral("xdotool"), arrArgs) == 0;
}

}  // namespace

class HeldKey : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs xdotool";
    }
};

// F1 held for 1.5 s toggles the link once, with the view or a name box focused.
TEST_F(HeldKey, F1HeldTogglesTheLinkOnce)
{
    ASSERT_TRUE(Start());
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    QWidget* const targets[] = {View(), Console()->m_aNameDisps[0]->GetEdit()};
    for (QWidget* pTarget : targets) {
        SCOPED_TRACE(pTarget == View() ? "view" : "name box");
        pTarget->setFocus();
        QTest::qWait(100);
        ASSERT_TRUE(pTarget->hasFocus());
        CPressCounter counter(pTarget, Qt::Key_F1);
        const bool bLinked = Console()->m_pCrossFader->IsLinked();
        ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("F1")}));
        QTest::qWait(1500);
        ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("F1")}));
        QTest::qWait(300);
        // The server repeated the key: otherwise this test shows nothing.
        ASSERT_GT(counter.m_nPresses, 3);
        EXPECT_NE(Console()->m_pCrossFader->IsLinked(), bLinked);

        // And a second press toggles again.
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("F1")}));
        QTest::qWait(300);
        EXPECT_EQ(Console()->m_pCrossFader->IsLinked(), bLinked);
    }
}
