#include "console/CVudConsole.h"

#include "console/CConsoleView.h"
#include "desk/CChanLvDisp.h"
#include "desk/CChanModule.h"
#include "desk/CChanNameDisp.h"
#include "desk/CCross1Fader.h"
#include "desk/CCrossFader.h"
#include "desk/CMyEdit.h"
#include "desk/CVud.h"
#include "desk/CVudButton.h"
#include "desk/CVudFader.h"
#include "desk/CVudLamp.h"
#include "output/CDimmer.h"
#include "output/CInChan.h"
#include "output/COutChan.h"
#include "platform/CDC.h"
#include "show/CKalvoCFDoc.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {
template <class T>
void deleteAll(CArray<T*>& list)
{
    for (T* p : list)
        delete p;
    list.RemoveAll();
}

bool knobContains(CFader* pFader, int x, int y)
{
    CRect rc;
    return pFader->GetKnobRect(rc).PtInRect(CPoint(x, y));
}
}  // namespace

CVudConsole::CVudConsole() = default;

CVudConsole::~CVudConsole()
{
    // The show's dimmer records are the console's; the table goes empty with them.
    if (m_pView) {
        if (CKalvoCFDoc* pDoc = m_pView->GetDocument())
            deleteAll(pDoc->m_arrDimmers);
    }
    deleteAll(m_aInChans);
    deleteAll(m_aOutChans);
    deleteAll(m_aButtons);
    deleteAll(m_aLevers);
    delete m_pCrossFader;
    m_pCrossFader = nullptr;
    deleteAll(m_aLevelDisps);
    deleteAll(m_aNameDisps);
    deleteAll(m_aFaders);
    deleteAll(m_aStrips);
    deleteAll(m_aLamps);
    deleteAll(m_aRows);
}

void CVudConsole::SetDimensions()
{
    m_nChannels = 24;
    m_nRows = 3;
    m_nPitch = 40;
    m_nFaderHeight = 166;
    m_nFaderTravel = 144;
    m_nInChannels = 512;
    m_nDimmers = 512;
    m_nRowGap = 10;
    m_nMarginX = 40;
    m_nMarginY = 30;
    m_nCrossWidth = 150;
    m_nNameHeight = 100;
    m_nLeverKnobWidth = 44;
    m_nGroup = 6;
}

void CVudConsole::Build(CConsoleView* pView)
{
    m_pView = pView;
    SetDimensions();

    // Rows 0 (OFF) .. 3 and their lamps.
    for (int r = 0; r <= m_nRows; ++r) {
        auto* pRow = new CVud;
        m_aRows.Add(pRow);
        if (r < 1)
            continue;
        pRow->SetNumber(r);
        for (int side = 0; side <= 1; ++side) {
            auto* pLamp = new CVudLamp;
            m_aLamps.Add(pLamp);
            pRow->SetLamp(side, pLamp);
            pLamp->SetGeometry(side == 0 ? LeftLampX() : RightLampX(), RowCentre(r), 20, 20);
            pLamp->SetNumber(r);
            pLamp->SetView(pView);
            pLamp->SetText(QString::number(r));
        }
    }

    // Strips 0 .. 24; strip 0 is a placeholder.
    for (int c = 0; c <= m_nChannels; ++c) {
        auto* pStrip = new CChanModule;
        m_aStrips.Add(pStrip);
        pStrip->SetConsole(this);
        if (c >= 1)
            pStrip->SetRowCount(m_nRows);
    }

    // Faders: row 1 channels 1..24, then row 2, then row 3.
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 24; ++c) {
            auto* pFader = new CVudFader;
            m_aFaders.Add(pFader);
            m_aStrips[c]->SetFader(r, pFader);
            pFader->SetGeometry(ColumnCentre(c), RowCentre(r), m_nFaderTravel, m_nPitch, m_nFaderHeight);
            pFader->SetView(pView);
            pFader->SetChannel(c);
            pFader->SetRow(m_aRows[r]);
            const bool group = c % m_nGroup == 0;
            pFader->SetKnobBitmap(group ? 142 : 132);
            pFader->SetGrabbedKnobBitmap(group ? 143 : 3);
        }
    }

    // Cross-fader and its two levers.
    m_pCrossFader = new CCrossFader;
    const int xc = CrossCentre();
    for (int n = 0; n <= 1; ++n) {
        auto* pLever = new CCross1Fader;
        m_aLevers.Add(pLever);
        pLever->SetIndex(n);
        pLever->SetCrossFader(m_pCrossFader);
        pLever->SetView(pView);
        m_pCrossFader->SetLever(n, pLever);
        pLever->SetLeverGeometry(n == 0 ? xc - 24 : xc + 24, 420, 250, 50, 600, m_nLeverKnobWidth);
        pLever->SetKnobBitmap(n == 0 ? 134 : 138);
        pLever->SetGrabbedKnobBitmap(n == 0 ? 137 : 141);
    }
    m_pCrossFader->SetView(pView);
    m_pCrossFader->SetLinked(false);

    // Row buttons: lever 0 rows OFF..3, then lever 1.
    for (int n = 0; n <= 1; ++n) {
        CCross1Fader* pLever = m_aLevers[n];
        int i = 0;
        for (int y = 200; y >= 74; y -= 42, ++i) {
            auto* pButton = new CVudButton;
            m_aButtons.Add(pButton);
            pButton->SetView(pView);
            pLever->AddButton(pButton);
            pButton->SetLever(pLever);
            pButton->SetNumber(i);
            pButton->SetGeometry(n == 0 ? xc - 21 : xc + 21, y, 40, 40);
            pLever->AddRow(m_aRows[i]);
        }
    }

    for (int c = 0; c <= m_nChannels; ++c)
        m_aOutChans.Add(new COutChan);

    // Level and name displays of channels 1..24.
    for (int c = 1; c <= 24; ++c) {
        auto* pLevel = new CChanLvDisp;
        auto* pName = new CChanNameDisp;
        m_aLevelDisps.Add(pLevel);
        m_aNameDisps.Add(pName);
        m_aStrips[c]->SetLevelDisplay(pLevel);
        m_aStrips[c]->SetNameDisplay(pName);
        pName->SetNumber(c);
        pName->SetParentWnd(pView ? pView->GetWindow() : nullptr);
        const int cc = ColumnCentre(c);
        pLevel->SetRect(cc - 17, 3, cc + 17, 26);
        pLevel->SetView(pView);
        pLevel->SetBkColor(RGB(0, 0, 0));
        pLevel->SetTextColor(RGB(127, 255, 0));
        pLevel->SetFontSize(140);
        pLevel->SetZeroText(QStringLiteral("--"));
        pLevel->SetSmallFormat(QStringLiteral("0%d"));
        pName->SetChannel(m_aOutChans[c]);
        pLevel->SetChannel(m_aOutChans[c]);
    }

    for (int i = 0; i <= m_nInChannels; ++i)
        m_aInChans.Add(new CInChan);

    CKalvoCFDoc* pDoc = pView ? pView->GetDocument() : nullptr;
    if (pDoc) {
        for (int d = 0; d <= m_nDimmers; ++d)
            pDoc->m_arrDimmers.Add(new CDimmer);
        // Default patch: channel c drives dimmer c.
        for (int c = 1; c <= static_cast<int>(m_aOutChans.GetUpperBound()); ++c) {
            pDoc->m_arrDimmers[c]->SetChannel(c);
            m_aOutChans[c]->AddPatch(c);
        }
    }

    for (CVudButton* pButton : m_aButtons)
        pButton->ResetState();
}

void CVudConsole::CreateNameEdits()
{
    for (INT_PTR i = 0; i < m_aNameDisps.GetSize(); ++i)
        m_aNameDisps[i]->CreateEdit(NameLeft(static_cast<int>(i) + 1), NameTop(), m_nPitch, NameHeight());
}

void CVudConsole::UpdateLevel(int nChannel)
{
    if (nChannel >= 0 && nChannel < m_aStrips.GetSize())
        UpdateChannels(nChannel, nChannel);
}

void CVudConsole::UpdateAllLevels()
{
    UpdateChannels(1, 24);
}

void CVudConsole::UpdateChannels(int nFirst, int nLast)
{
    const BYTE a = m_aLevers[0]->GetLevel();
    const BYTE b = m_aLevers[1]->GetLevel();
    const int rowA = m_aLevers[0]->GetSelectedRow();
    const int rowB = m_aLevers[1]->GetSelectedRow();
    for (int c = nFirst; c <= nLast && c < m_aStrips.GetSize(); ++c)
        m_aStrips[c]->SetLevel(m_aStrips[c]->Mix(a, b, rowA, rowB));
}

void CVudConsole::Draw(CDC* pDC)
{
    for (CVudLamp* pLamp : m_aLamps)
        pLamp->Draw(pDC);
    for (INT_PTR c = 1; c < m_aStrips.GetSize(); ++c) {
        const int cc = ColumnCentre(static_cast<int>(c));
        // A strip draws within its column; one outside the damage is skipped whole.
        if (!pDC->RectVisible(CRect(cc - m_nPitch / 2, 0, cc + m_nPitch / 2, 0x7FFF)))
            continue;
        pDC->FillSolidRect(CRect(cc - 17, 3, cc + 17, 26), RGB(0, 0, 0));
        m_aStrips[c]->Draw(pDC);
    }
    const int xc = CrossCentre();
    pDC->FillSolidRect(CRect(xc - 44, 51, xc + 44, 223), RGB(191, 191, 191));
    for (CVudButton* pButton : m_aButtons)
        pButton->Draw(pDC);
    if (m_pCrossFader)
        m_pCrossFader->Draw(pDC);
}

void CVudConsole::OnLButtonDown(UINT /*nFlags*/, int x, int y)
{
    for (CVudFader* pFader : m_aFaders) {
        if (knobContains(pFader, x, y)) {
            pFader->SetGrabbed(true, 0, 0);
            CRect rc;
            m_pView->InvalidateRect(pFader->GetKnobRect(rc), false);
            return;
        }
    }
    for (CCross1Fader* pLever : m_aLevers) {
        if (knobContains(pLever, x, y)) {
            pLever->SetGrabbed(true, x, y);
            return;
        }
    }
    for (CVudButton* pButton : m_aButtons) {
        CRect rc;
        if (pButton->GetRect(rc).PtInRect(CPoint(x, y))) {
            const int row = pButton->GetNumber();
            m_aLevers[pButton->GetLeverIndex()]->SelectRow(row);
            if (pButton->GetState() == 2)
                UpdateAllLevels();
            return;
        }
    }
    for (CVudLamp* pLamp : m_aLamps) {
        CRect rc;
        if (!pLamp->GetRect(rc).PtInRect(CPoint(x, y)))
            continue;
        const int r = pLamp->GetNumber();
        if (r < 1 || r > 3)
            continue;
        m_aRows[r]->SetShowingValues(true);
        for (CVudFader* pFader : m_aFaders) {
            if (pFader->GetRow()->IsShowingValues()) {
                CRect knob;
                m_pView->InvalidateRect(pFader->GetKnobRect(knob), false);
            }
        }
    }
}

void CVudConsole::OnLButtonUp(UINT /*nFlags*/, int /*x*/, int /*y*/)
{
    for (CVudFader* pFader : m_aFaders) {
        if (pFader->IsGrabbed()) {
            pFader->SetGrabbed(false, 0, 0);
            CRect rc;
            m_pView->InvalidateRect(pFader->GetKnobRect(rc), false);
        }
    }
    for (CVud* pRow : m_aRows) {
        pRow->SetGrabbing(false);
        if (!pRow->IsShowingValues())
            continue;
        pRow->SetShowingValues(false);
        for (CVudFader* pFader : m_aFaders) {
            if (pFader->GetRow() == pRow) {
                CRect rc;
                m_pView->InvalidateRect(pFader->GetKnobRect(rc), false);
            }
        }
    }
    for (CCross1Fader* pLever : m_aLevers) {
        if (pLever->IsGrabbed() || pLever->IsFollowing()) {
            pLever->SetGrabbed(false, 0, 0);
            pLever->SetFollowing(false, 0, 0);
            CRect rc;
            m_pView->InvalidateRect(pLever->GetKnobRect(rc), false);
        }
    }
}

void CVudConsole::OnLButtonDblClk(UINT nFlags, int x, int y)
{
    for (CCross1Fader* pLever : m_aLevers) {
        if (knobContains(pLever, x, y))
            m_pCrossFader->SetLinked(!m_pCrossFader->IsLinked());
    }
    m_pView->SetCapture();
    OnLButtonDown(nFlags, x, y);
}

void CVudConsole::OnMouseMove(UINT nFlags, int x, int y)
{
    // Faders, with the sweep along a row.
    for (INT_PTR i = 0; i < m_aFaders.GetSize(); ++i) {
        CVudFader* pFader = m_aFaders[i];
        if (pFader->IsGrabbed()) {
            if (CKalvoCFDoc* pDoc = m_pView->GetDocument())
                pDoc->SetModifiedFlag();
            pFader->DragTo(x, y);
            CVud* pRow = pFader->GetRow();
            if (pRow->GetLeverState(0) == 2 || pRow->GetLeverState(1) == 2)
                UpdateLevel(pFader->GetChannel());
        } else if (pFader->GetRow()->IsGrabbing() && knobContains(pFader, x, y)) {
            OnLButtonDown(nFlags, x, y);
        }
    }

    // Levers.
    bool moved = false;
    for (CCross1Fader* pLever : m_aLevers) {
        if (!pLever->IsGrabbed() && !pLever->IsFollowing())
            continue;
        CRect rcLink;
        m_pCrossFader->GetLinkRect(rcLink);
        pLever->DragTo(x, y);
        m_pCrossFader->InvalidateLink(rcLink);
        pLever->SelectRow(pLever->GetSelectedRow());
        if (pLever->GetSelectedRow() >= 1)
            moved = true;
    }
    if (moved)
        UpdateAllLevels();
}

void CVudConsole::OnKeyDown(UINT nChar, UINT /*nRepCnt*/, UINT nFlags)
{
    // Holding F1 toggles once: auto-repeat reports the key as already down.
    if (nChar == VK_F1 && !(nFlags & KF_REPEAT_PREVIOUS))
        m_pCrossFader->SetLinked(!m_pCrossFader->IsLinked());
}

int CVudConsole::FocusedNameIndex() const
{
    const QWidget* pFocus = QApplication::focusWidget();
    if (!pFocus)
        return -1;
    for (INT_PTR i = 0; i < m_aNameDisps.GetSize(); ++i) {
        if (static_cast<const QWidget*>(m_aNameDisps[i]->GetEdit()) == pFocus)
            return static_cast<int>(i);
    }
    return -1;
}

bool CVudConsole::PreTranslateMessage(QWidget* /*pTarget*/, QKeyEvent* pEvent, CConsoleView* pView)
{
    if (!pEvent || pEvent->type() != QEvent::KeyPress)
        return false;
    const int key = pEvent->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        const bool back = key == Qt::Key_Backtab || (pEvent->modifiers() & Qt::ShiftModifier);
        const int i = FocusedNameIndex();
        if (i >= 0) {
            const int count = static_cast<int>(m_aNameDisps.GetSize());
            int target = i + (back ? -1 : 1);
            if (target >= count)
                target = 0;
            if (target < 0)
                target = count - 1;
            CMyEdit* pEdit = m_aNameDisps[target]->GetEdit();
            pEdit->setFocus(Qt::TabFocusReason);
            pEdit->selectAll();
            pEdit->ensureCursorVisible();
        }
        return true;  // a name box never receives TAB
    }
    if (key == Qt::Key_Escape) {
        if (pView && pView->GetWindow())
            pView->GetWindow()->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (key == Qt::Key_F1)
        return true;  // F1 reaches the desk even from a name box
    return false;
}

void CVudConsole::OnNameEdited(CMyEdit* pEdit)
{
    if (!pEdit)
        return;
    const int c = pEdit->m_nNumber - 1;
    const QString text = pEdit->toPlainText();
    if (c >= 0 && c < m_aNameDisps.GetSize())
        m_aNameDisps[c]->SetName(text);
}

void CVudConsole::OnEditCut(CConsoleView*)
{
    const int i = FocusedNameIndex();
    if (i >= 0)
        m_aNameDisps[i]->GetEdit()->cut();
}

void CVudConsole::OnEditCopy(CConsoleView*)
{
    const int i = FocusedNameIndex();
    if (i >= 0)
        m_aNameDisps[i]->GetEdit()->copy();
}

void CVudConsole::OnEditPaste(CConsoleView*)
{
    const int i = FocusedNameIndex();
    if (i >= 0)
        m_aNameDisps[i]->GetEdit()->paste();
}

void CVudConsole::OnEditUndo(CConsoleView*)
{
    const int i = FocusedNameIndex();
    if (i >= 0)
        m_aNameDisps[i]->GetEdit()->undo();
}
