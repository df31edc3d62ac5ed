/*
 * Turns a desk key press into a call on the control layer. KeyDown drops menu combinations, picks
 * a step of one or ten levels from Shift, and sends Space to GO, B to a blackout toggle, the
 * arrows to a lever and Page Up/Down to the grand master. HelpText gives the translatable key
 * list.
 */
#include "control/CDeskKeys.h"

#include "control/CDeskControl.h"

#include <QCoreApplication>

bool CDeskKeys::KeyDown(int nKey, Qt::KeyboardModifiers modifiers, bool bRepeat, CPoint ptPointerDesk)
{
    if (!m_pControl)
        return false;
    // Ctrl and Alt combinations belong to the menus.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // Shift gives ten levels: Shift+Down lowers a knob by 10.
    const int nStep = (modifiers & Qt::ShiftModifier) ? 10 : 1;
    switch (nKey) {
    case Qt::Key_Space:
        // A repeat of a held toggle key acts not at all but still returns true, so it is swallowed
        // rather than passed on.
        if (!bRepeat)
            m_pControl->Go();
        return true;
    case Qt::Key_B:
        if (!bRepeat)
            m_pControl->SetBlackout(!m_pControl->IsBlackout());
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int nUp = nKey == Qt::Key_Up ? nStep : -nStep;
        // Linked, moving one lever moves both.
        const int nLever = m_pControl->IsLinked() ? 0 : m_pControl->LeverAt(ptPointerDesk.x, ptPointerDesk.y);
        if (nLever >= 0)
            m_pControl->StepLever(nLever, nUp);
        return true;
    }
    case Qt::Key_PageUp:
        m_pControl->StepMaster(nStep);
        return true;
    case Qt::Key_PageDown:
        m_pControl->StepMaster(-nStep);
        return true;
    default:
        return false;
    }
}

QString CDeskKeys::HelpText()
{
    return QCoreApplication::translate("CDeskKeys",
                                       "[Space] GO（フェード中は一時停止／再開）\n"
                                       "[B] 暗転 入／切\n"
                                       "[↑][↓] クロスフェーダー（連動時は両方、非連動時はカーソルの下のレバー）\n"
                                       "[PageUp][PageDown] グランドマスター\n"
                                       "[Shift]と同時で10段階。ホイールでもフェーダー・レバー・マスターが動く");
}
