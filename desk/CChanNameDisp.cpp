/*
 * Holds a channel's stored name and owns the edit box that shows it. CreateEdit places the box
 * only once SetParentWnd has given it a parent, and SetNumber copies the number into the box as
 * well.
 */
#include "desk/CChanNameDisp.h"

#include "desk/CMyEdit.h"

CChanNameDisp::CChanNameDisp() : m_pEdit(new CMyEdit)
{
}

CChanNameDisp::~CChanNameDisp()
{
    // If the parent window has already deleted the box, the guarded pointer reads null and this
    // delete does nothing.
    delete m_pEdit.data();
}

void CChanNameDisp::SetChannel(COutChan* pChannel)
{
    m_pChannel = pChannel;
}

void CChanNameDisp::CreateEdit(int x, int y, int nWidth, int nHeight)
{
    // The id is recorded even when the box cannot be placed yet.
    m_nCtrlId = m_nNumber + 2000;
    // The box is a child window: without a parent it would become a window of
    // its own on the screen.
    if (!m_pEdit)
        return;
    m_pEdit->SetDlgCtrlID(m_nCtrlId);
    if (!m_pParent)
        return;
    m_pEdit->setParent(m_pParent);
    m_pEdit->setGeometry(x, y, nWidth, nHeight);
    m_pEdit->show();
}

void CChanNameDisp::SetParentWnd(QWidget* pParent)
{
    m_pParent = pParent;
}

void CChanNameDisp::SetNumber(int nNumber)
{
    m_nNumber = nNumber;
    if (m_pEdit)
        m_pEdit->m_nNumber = nNumber;
}

CMyEdit* CChanNameDisp::GetEdit()
{
    return m_pEdit.data();
}

void CChanNameDisp::SetName(const QString& strName)
{
    m_strName = strName;
}

void CChanNameDisp::ShowName(const QString& strName)
{
    if (m_pEdit)
        m_pEdit->ShowText(strName);
}

QString CChanNameDisp::GetName()
{
    return m_strName;
}
