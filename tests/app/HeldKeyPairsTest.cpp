#include "AppFixture.h"

#include "desk/CCrossFader.h"

#include <QKeyEvent>

namespace {

void sendKey(QWidget* pTarget, QEvent::Type type, ulong ulTime)
{
    QKeyEvent event(type, Qt::Key_F1, Qt::NoModifier);  // never flagged as a repeat
    event.setTimestamp(ulTime);
    QApplication::sendEvent(pTarget, &event);
}

}  // namespace

using HeldKeyPairs = AppFixture;

// A held key as X11 delivers it when Qt does not flag the repeats: release
// and press pairs with the same timestamp. One physical press, one toggle,
// in the view and in a name box; a release the window never saw (the focus
// was elsewhere) does not swallow the next press.
TEST_F(HeldKeyPairs, OnePhysicalPressOneToggle)
{
    ASSERT_TRUE(Start());
    QWidget* const targets[] = {View(), Console()->m_aNameDisps[5]->GetEdit()};
    ulong t = 1000;
    for (QWidget* pTarget : targets) {
        SCOPED_TRACE(pTarget == View() ? "view" : "name box");
        const bool bLinked = Console()->m_pCrossFader->IsLinked();
        sendKey(pTarget, QEvent::KeyPress, t);
        for (int i = 0; i < 30; ++i) {
            t += 40;
            sendKey(pTarget, QEvent::KeyRelease, t);
            sendKey(pTarget, QEvent::KeyPress, t);
            ASSERT_NE(Console()->m_pCrossFader->IsLinked(), bLinked) << "toggled again by repeat " << i;
        }
        sendKey(pTarget, QEvent::KeyRelease, t += 40);
        EXPECT_NE(Console()->m_pCrossFader->IsLinked(), bLinked);

        sendKey(pTarget, QEvent::KeyPress, t += 200);  // released elsewhere:
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(View(), &deactivate);
        sendKey(pTarget, QEvent::KeyPress, t += 200);  // a new press
        sendKey(pTarget, QEvent::KeyRelease, t += 50);
        EXPECT_NE(Console()->m_pCrossFader->IsLinked(), bLinked);  // toggled twice more
        t += 1000;
    }
}
