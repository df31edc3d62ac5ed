#pragma once
// A channel's name field below its strip: the stored name (what the show file
// keeps) and the edit box that shows and edits it. The two are kept apart:
// SetName changes only the stored name, ShowName only the box.
#include "platform/CObject.h"

#include <QPointer>
#include <QString>

class CMyEdit;
class COutChan;
class QWidget;

class CChanNameDisp : public CObject
{
public:
    CChanNameDisp();
    ~CChanNameDisp() override;

    virtual void SetChannel(COutChan* pChannel);
    virtual void CreateEdit(int x, int y, int nWidth, int nHeight);
    virtual void SetParentWnd(QWidget* pParent);
    virtual void SetNumber(int nNumber);
    virtual CMyEdit* GetEdit();
    virtual void SetName(const QString& strName);
    virtual void ShowName(const QString& strName);
    virtual QString GetName();

    int m_nNumber = 0;
    int m_nCtrlId = 0;
    QWidget* m_pParent = nullptr;
    COutChan* m_pChannel = nullptr;
    // Owned; guarded because the parent window may delete it first.
    QPointer<CMyEdit> m_pEdit;
    QString m_strName;
};
