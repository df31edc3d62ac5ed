#pragma once
// The show: the one document every window of the program is attached to.
// It holds the dimmer table (the patch seen from the output side) and the
// modified flag; channel names and fader positions live in the console.
#include "output/CDimmer.h"
#include "platform/CArray.h"
#include "platform/CObject.h"

#include <QObject>
#include <QString>

#include <vector>

class CArchive;
class CShowData;
class CVudConsole;

class CKalvoCFDoc : public QObject, public CObject
{
    Q_OBJECT
public:
    CKalvoCFDoc();
    ~CKalvoCFDoc() override;

    // Entry d is dimmer d (0..512). The console creates and deletes the
    // records; the table must not be used once the console is gone.
    CArray<CDimmer*> m_arrDimmers;

    void SetModifiedFlag(bool bModified = true);
    bool IsModified() const { return m_bModified; }

    // Title shown in window captions: the file name, or the untitled name.
    QString GetTitle() const { return m_strTitle; }
    void SetTitle(const QString& strTitle);
    QString GetPathName() const { return m_strPathName; }
    void SetPathName(const QString& strPathName);

    // Windows attached to the show (console view, patch view, monitor views).
    void AddView(CObject* pView);
    void RemoveView(CObject* pView);
    const std::vector<CObject*>& GetViews() const { return m_views; }

    // New show: only the title and path are reset; patch, names, faders and
    // output stay as they are.
    virtual bool OnNewDocument();

    // Writes or reads the show (patch, names, fader levels). Loading reads
    // the whole show before it changes anything: a damaged file raises the
    // archive's exception and leaves the desk as it was.
    virtual void Serialize(CArchive& ar);

    // Open and save through the file system. On failure they return false
    // with a message for the operator in strError, and change nothing: a
    // failed open leaves the desk and the title alone, a failed save leaves
    // the previous file in place.
    virtual bool OnOpenDocument(const QString& strPath, QString& strError);
    virtual bool OnSaveDocument(const QString& strPath, QString& strError);

    // The console of the view that hosts it, or null before it exists.
    CVudConsole* GetConsole() const;

    // The show as the desk holds it now, and the load of a complete show.
    void GatherShow(CShowData& show) const;
    void ApplyShow(const CShowData& show);

signals:
    void modifiedChanged(bool bModified);
    // Something of the show, its name or its modified flag may have changed
    // (every edit marks the show modified, so each one says so here).
    void touched();
    void titleChanged(const QString& strTitle);

private:
    bool m_bModified = false;
    QString m_strTitle;
    QString m_strPathName;
    std::vector<CObject*> m_views;
};
