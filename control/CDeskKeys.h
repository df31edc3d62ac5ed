#pragma once
// The desk's own keys, taken when the desk (not a name box) has the focus:
//   Space            GO (pause, resume)
//   B                blackout on / off
//   Up / Down        the levers one level (both when linked, otherwise the
//                    lever under the pointer); with Shift ten levels
//   Page Up / Down   grand master one level; with Shift ten levels
// Space and B act once per physical press: the caller says whether a press
// only repeats a key that is still held. Step keys repeat while held.
#include "platform/CPoint.h"

#include <QString>
#include <Qt>

class CDeskControl;

class CDeskKeys
{
public:
    explicit CDeskKeys(CDeskControl* pControl) : m_pControl(pControl) {}

    // True when the key is a desk key (acted on, or a held toggle key's
    // repeat, which is swallowed).
    bool KeyDown(int nKey, Qt::KeyboardModifiers modifiers, bool bRepeat, CPoint ptPointerDesk);

    // The keys as the quick-help box and --help list them.
    static QString HelpText();

private:
    CDeskControl* m_pControl;
};
