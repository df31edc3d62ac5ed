#include "show/CKalvoCFDoc.h"

#include "console/CVudConsole.h"
#include "desk/CChanNameDisp.h"
#include "desk/CVudFader.h"
#include "output/Repatch.h"
#include "platform/CException.h"
#include "show/CArchive.h"
#include "show/CConsoleHost.h"
#include "show/CShowData.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

CVudConsole* CKalvoCFDoc::GetConsole() const
{
    for (CObject* pView : m_views) {
        if (auto* pHost = dynamic_cast<CConsoleHost*>(pView))
            return pHost->GetConsole();
    }
    return nullptr;
}

void CKalvoCFDoc::GatherShow(CShowData& show) const
{
    CVudConsole* pConsole = GetConsole();
    if (!pConsole)
        AfxThrowArchiveException(CArchiveException::genericException);
    for (int d = 1; d <= CShowData::kDimmers; ++d)
        show.m_arrPatch[d - 1] = m_arrDimmers[d]->GetChannel();
    for (int i = 0; i < CShowData::kNames; ++i)
        show.m_arrNames[i] = pConsole->m_aNameDisps[i]->GetName();
    for (int i = 0; i < CShowData::kLevels; ++i)
        show.m_arrLevels[i] = pConsole->m_aFaders[i]->GetLevel();
}

void CKalvoCFDoc::ApplyShow(const CShowData& show)
{
    CVudConsole* pConsole = GetConsole();
    if (!pConsole)
        AfxThrowArchiveException(CArchiveException::genericException);
    // Patch: each dimmer leaves its old channel before it joins the new one;
    // a value outside the channels is kept but patches nothing.
    for (int d = 1; d <= CShowData::kDimmers; ++d)
        RepatchDimmer(m_arrDimmers[d], d, show.m_arrPatch[d - 1], pConsole->m_aOutChans, ERepatchOrder::RemoveFirst);
    // Names: the box first, then the stored name, so the stored name is the
    // file's text exactly even where the box would change it (line ends).
    for (int i = 0; i < CShowData::kNames; ++i) {
        CChanNameDisp* pDisp = pConsole->m_aNameDisps[i];
        pDisp->ShowName(show.m_arrNames[i]);
        pDisp->SetName(show.m_arrNames[i]);
    }
    for (int i = 0; i < CShowData::kLevels; ++i)
        pConsole->m_aFaders[i]->SetLevel(show.m_arrLevels[i]);
    // The cross-fader is not part of the show: levels follow from it as it is.
    pConsole->UpdateAllLevels();
}

void CKalvoCFDoc::Serialize(CArchive& ar)
{
    CShowData show;
    if (ar.IsStoring()) {
        GatherShow(show);
        show.Store(ar);
    } else {
        show.Load(ar);
        ApplyShow(show);
    }
}

namespace {
QString describe(const std::exception& e)
{
    if (const auto* pArchive = dynamic_cast<const CArchiveException*>(&e)) {
        if (pArchive->m_cause == CArchiveException::endOfFile)
            return QStringLiteral("ファイルが途中で終わっているか、壊れています。");
    }
    if (dynamic_cast<const CMemoryException*>(&e))
        return QStringLiteral("メモリが足りません。");
    return QString::fromLocal8Bit(e.what());
}
}  // namespace

bool CKalvoCFDoc::OnOpenDocument(const QString& strPath, QString& strError)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly)) {
        strError = QStringLiteral("%1 を開けません。\n%2").arg(strPath, file.errorString());
        return false;
    }
    try {
        CArchive ar(&file, CArchive::load);
        Serialize(ar);
    } catch (const CException& e) {
        strError = QStringLiteral("%1 を読み込めません。\n%2").arg(strPath, describe(e));
        return false;
    }
    SetPathName(QFileInfo(strPath).absoluteFilePath());
    SetModifiedFlag(false);
    return true;
}

bool CKalvoCFDoc::OnSaveDocument(const QString& strPath, QString& strError)
{
    // The new show goes to a temporary file beside the target, which takes
    // the target's place only when it is complete.
    QSaveFile file(strPath);
    if (!file.open(QIODevice::WriteOnly)) {
        strError = QStringLiteral("%1 に保存できません。\n%2").arg(strPath, file.errorString());
        return false;
    }
    try {
        CArchive ar(&file, CArchive::store);
        Serialize(ar);
        ar.Flush();
    } catch (const CException& e) {
        file.cancelWriting();
        strError = QStringLiteral("%1 に保存できません。\n%2").arg(strPath, describe(e));
        return false;
    }
    if (!file.commit()) {
        strError = QStringLiteral("%1 に保存できません。\n%2").arg(strPath, file.errorString());
        return false;
    }
    SetPathName(QFileInfo(strPath).absoluteFilePath());
    SetModifiedFlag(false);
    return true;
}
