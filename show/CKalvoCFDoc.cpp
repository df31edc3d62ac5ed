#include "show/CKalvoCFDoc.h"

#include "console/CVudConsole.h"
#include "desk/CChanNameDisp.h"
#include "desk/CVudFader.h"
#include "output/Repatch.h"
#include "platform/CException.h"
#include "show/CArchive.h"
#include "show/CConsoleHost.h"
#include "show/CShowData.h"
#include "show/CShowSaveFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CKalvoCFDoc::CKalvoCFDoc() = default;
CKalvoCFDoc::~CKalvoCFDoc() = default;

void CKalvoCFDoc::SetModifiedFlag(bool bModified)
{
    emit touched();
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
    emit touched();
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
    // The cross-fader is not part of the show: levels follow from it as it is.
    pConsole->LoadFaderLevels(show.m_arrLevels.data(), CShowData::kLevels);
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
            return CKalvoCFDoc::tr("ファイルが途中で終わっているか、壊れています。");
        if (pArchive->m_cause == CArchiveException::badIndex)
            return CKalvoCFDoc::tr("名前が長すぎます。1 つの名前は %1 文字までです。").arg(CArchive::kMaxStringLength);
    }
    if (dynamic_cast<const CMemoryException*>(&e) || dynamic_cast<const std::bad_alloc*>(&e))
        return CKalvoCFDoc::tr("メモリが足りません。");
    return QString::fromLocal8Bit(e.what());
}

QString systemError(int nErrno) { return QString::fromLocal8Bit(std::strerror(nErrno)); }

// Why a save file could not be written, from the error of the write that
// failed (errno after our own sync).
QString writeFailure(const QFileDevice& file, int nErrno)
{
    if (file.error() == QFileDevice::ResourceError || nErrno == ENOSPC || nErrno == EDQUOT)
        return CKalvoCFDoc::tr("ディスクに空きがありません。");
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return nErrno ? systemError(nErrno) : QString();
}

// Opens a show for reading. Only a regular file can be a show: anything else
// is refused before it is opened, since a FIFO blocks the open until a
// writer comes and a device may act on being opened (a serial line) or
// never end. The open itself does not wait either, and checks again what it
// opened, for a file replaced in between.
enum class EOpen { ok, notAFile, failed };
EOpen openShowFile(const QString& strPath, QFile& file, QString& strReason)
{
    const QByteArray path = QFile::encodeName(strPath);
    struct stat st {};
    if (::stat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return EOpen::notAFile;
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        strReason = systemError(errno);
        return EOpen::failed;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return EOpen::notAFile;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        strReason = file.errorString();
        return EOpen::failed;
    }
    return EOpen::ok;
}

}  // namespace

bool CKalvoCFDoc::OnOpenDocument(const QString& strPath, QString& strError)
{
    QFile file;
    QString strReason;
    switch (openShowFile(strPath, file, strReason)) {
    case EOpen::ok: break;
    case EOpen::notAFile:
        strError = tr("%1 を開けません。\n%2")
                       .arg(strPath, tr("通常のファイルではありません (フォルダー、名前付きパイプ、デバイスなど)。"));
        return false;
    case EOpen::failed:
        strError = tr("%1 を開けません。\n%2").arg(strPath, strReason);
        return false;
    }
    try {
        CArchive ar(&file, CArchive::load);
        Serialize(ar);
    } catch (const CException& e) {
        strError = tr("%1 を読み込めません。\n%2").arg(strPath, describe(e));
        return false;
    } catch (const std::bad_alloc& e) {
        // Memory runs out while the names are read, and the whole show is
        // read before the desk changes: the desk is as it was.
        strError = tr("%1 を読み込めません。\n%2").arg(strPath, describe(e));
        return false;
    }
    SetPathName(QFileInfo(strPath).absoluteFilePath());
    SetModifiedFlag(false);
    return true;
}

bool CKalvoCFDoc::OnSaveDocument(const QString& strPath, QString& strError)
{
    // The new show goes to a temporary file beside the target, which takes
    // the target's place only when it is complete. Unbuffered, so that a full
    // disk fails the write that meets it. What an earlier save of this show
    // left behind when it was cut short goes first.
    CShowSaveFile::RemoveLeftovers(strPath);
    CShowSaveFile save(strPath);
    QString strReason;
    if (!save.Open(&strReason)) {
        strError = tr("%1 に保存できません。\n%2").arg(strPath, strReason);
        return false;
    }
    QFile& file = save.File();
    const auto fail = [&](const QString& strWhy) {
        save.Cancel();
        strError = tr("%1 に保存できません。\n%2").arg(strPath, strWhy);
        return false;
    };
    try {
        CArchive ar(&file, CArchive::store);
        Serialize(ar);
        ar.Flush();
    } catch (const CException& e) {
        return fail(file.error() != QFileDevice::NoError ? writeFailure(file, 0) : describe(e));
    } catch (const std::bad_alloc& e) {
        return fail(describe(e));
    }
    // Whatever the file system still holds back (delayed allocation, a
    // network file system, a quota) fails here rather than after the rename.
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return fail(writeFailure(file, 0));
    int nErrno = 0;
    if (!save.Commit(&nErrno))
        return fail(writeFailure(file, nErrno));
    SetPathName(QFileInfo(strPath).absoluteFilePath());
    SetModifiedFlag(false);
    return true;
}
