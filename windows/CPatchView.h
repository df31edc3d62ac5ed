#pragma once
// The patch: one numbered edit box per dimmer holding the number of the
// console channel that drives it (empty for none). Every change of a box's
// text repatches its dimmer at once. Tab and Enter step from box to box.
// A view smaller than the patch draws it smaller, boxes and all, as far as
// it stays readable; below that it scrolls.
#include "desk/CEditHost.h"
#include "platform/CArray.h"
#include "platform/CObject.h"
#include "platform/CRect.h"
#include "platform/CViewScale.h"
#include "show/CKalvoCFDoc.h"

#include <QFont>
#include <QPointer>
#include <QScrollArea>

class CDC;
class CMyEdit;
class QKeyEvent;

class CPatchView : public QScrollArea, public CObject, public CEditHost
{
    Q_OBJECT
public:
    static constexpr int DIMMERS = 512;
    static constexpr int CX_SCROLL = 1470;
    static constexpr int CY_SCROLL = 590;
    static constexpr int FIRST_EDIT_ID = 2002;  // dimmer d has id 2001 + d

    // Creates the 512 boxes and attaches itself to the show; it detaches
    // when destroyed.
    explicit CPatchView(CKalvoCFDoc* pDoc, QWidget* pParent = nullptr);
    ~CPatchView() override;

    // The patch view of the show, or null: there is at most one.
    static CPatchView* FindOpen(const CKalvoCFDoc* pDoc);

    CKalvoCFDoc* GetDocument() const { return m_pDocument; }

    virtual void OnInitialUpdate();
    virtual void OnDraw(CDC* pDC);
    // Tab, Shift+Tab and Enter anywhere in the view: focus the next (previous)
    // box, wrapping around, and select its text. True when the key was taken;
    // no box ever receives these keys.
    virtual bool PreTranslateMessage(QObject* pTarget, QKeyEvent* pEvent);

    // CEditHost
    bool IsPatchView() const override { return true; }
    void OnPatchEditChange(CMyEdit* pEdit) override;

    // Sets every box whose number differs from its dimmer's channel to that
    // channel; a box that already reads as its channel keeps its text.
    void RefillFromDocument();

    // The factor the patch is drawn at (1: its own size).
    qreal GetScale() const { return m_scale.GetFactor(); }

    // Cells of dimmer d (1..512) in the patch's own units.
    static CRect EditRect(int d);
    static CRect NumberRect(int d);

    // Entry i is the box of dimmer i + 1.
    CArray<CMyEdit*> m_arrEdit;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void timerEvent(QTimerEvent* pEvent) override;

private:
    void CreateEdits();
    void FillEdit(int i);
    // Draws at the factor that fits the view; boxes placed and lettered to match.
    void FitToView();

    QPointer<CKalvoCFDoc> m_pDocument;  // the show outlives its views; this keeps a stray one safe
    QWidget* m_pCanvas;  // the scrolled surface: labels painted, boxes on it
    CViewScale m_scale;
    QFont m_fontBox;  // the boxes' font at the patch's own size
    int m_nSyncTimer = 0;
    bool m_bInEdit = false;
};
