#include "show/CKalvoCFDoc.h"

#include <QFileInfo>
#include <algorithm>

CKalvoCFDoc::CKalvoCFDoc() = default;
CKalvoCFDoc::~CKalvoCFDoc() = default;

void CKalvoCFDoc::SetModifiedFlag(bool bModified)
{
    if (m_bModified == bModified)
        return;
    m_bModified = bModified;
    emit modifiedChanged(bModified);
}

void CKalvoCFDoc::SetTitle(const QString& strTitle)
{
    if (m_strTitle == strTitle)
        return;
    m_strTitle = strTitle;
    emit titleChanged(strTitle);
}

void CKalvoCFDoc::SetPathName(const QString& strPathName)
{
    m_strPathName = strPathName;
    SetTitle(strPathName.isEmpty() ? QString() : QFileInfo(strPathName).fileName());
}

void CKalvoCFDoc::AddView(CObject* pView)
{
    if (pView && std::find(m_views.begin(), m_views.end(), pView) == m_views.end())
        m_views.push_back(pView);
}

void CKalvoCFDoc::RemoveView(CObject* pView)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), pView), m_views.end());
}

bool CKalvoCFDoc::OnNewDocument()
{
    m_strPathName.clear();
    SetTitle(QString());
    SetModifiedFlag(false);
    return true;
}
