/*
 * Gives the show type's fixed document-string texts and rates how well a path fits it: the open
 * show's own file, compared by absolute path, counts as native so it is read again; otherwise the
 * extension decides.
 */
#include "app/CKalvoCFDocTemplate.h"

#include "show/CKalvoCFDoc.h"

#include <QCoreApplication>
#include <QFileInfo>

QString CKalvoCFDocTemplate::GetDocString(DocStringIndex index)
{
    switch (index) {
    case windowTitle: return QCoreApplication::translate("CKalvoCFDocTemplate", "Kalvo CF 3段プリセット for DoctorMX");
    case docName: return QString();
    case fileNewName: return QStringLiteral("KalvoCF");
    case filterName: return QStringLiteral("KalvoCF Files (*.kalvo)");
    case filterExt: return QStringLiteral(".kalvo");
    case regFileTypeId: return QStringLiteral("KalvoCF.Document");
    case regFileTypeName: return QStringLiteral("KalvoCF.Document");
    }
    // Reached only for a value outside the enum, which gets an empty text.
    return QString();
}

QString CKalvoCFDocTemplate::UntitledName() { return QCoreApplication::translate("CKalvoCFDocTemplate", "無題"); }

CKalvoCFDocTemplate::Confidence CKalvoCFDocTemplate::MatchDocType(const QString& strPath, CKalvoCFDoc* pOpenDoc,
                                                                  CKalvoCFDoc*& rpDocMatch) const
{
    // Never hands back a document, not even the open one, so the caller reads the file from disk.
    rpDocMatch = nullptr;
    const QString strFull = QFileInfo(strPath).absoluteFilePath();
    if (pOpenDoc && !pOpenDoc->GetPathName().isEmpty() &&
        QFileInfo(pOpenDoc->GetPathName()).absoluteFilePath() == strFull) {
        // Already open: read it again rather than just showing it.
        return yesAttemptNative;
    }
    // The extension test ignores case, so "SHOW.KALVO" counts as native; any other file is still
    // tried, as foreign.
    return strFull.endsWith(GetDocString(filterExt), Qt::CaseInsensitive) ? yesAttemptNative : yesAttemptForeign;
}
