#pragma once
// The main window's view: it owns the desk, paints what was damaged of it,
// hands it the pointer, keys and edit commands, starts the output
// refresh once and shuts the output down when it goes.
#include "app/CHeldKeys.h"
#include "console/CConsoleView.h"
#include "desk/CEditHost.h"
#include "platform/CObject.h"
#include "platform/CScaledBitmaps.h"
#include "platform/KalvoTypes.h"
#include "show/CConsoleHost.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>

class CDC;
class CDeskControl;
class CDeskKeys;
class CMasterSection;
class CKalvoCFDoc;
class CVudConsole;
class CMyEdit;
class QKeyEvent;
class QMenu;
class QTouchEvent;
class QWidget;

class CKalvoCFView : public QAbstractScrollArea,
                     public CObject,
                     public CConsoleView,
                     public CEditHost,
                     public CConsoleHost
{
    Q_OBJECT
public:
    static constexpr int kDeskWidth = 1190;
    static constexpr int kDeskHeight = 664;
    // The desk and, to its right, the master section.
    static int ViewWidth();

    // Creating the view builds the desk and its name boxes.
    explicit CKalvoCFView(CKalvoCFDoc* pDoc, QWidget* pParent = nullptr);
    ~CKalvoCFView() override;

    // Each time a show is attached (start, New, Open): scroll size, fit the
    // frame to the desk, and start the refresh unless it already runs.
    virtual void OnInitialUpdate();
    // Paints the whole desk into pDC at desk coordinates.
    virtual void OnDraw(CDC* pDC);
    // The desk as one image (device pixels at the given ratio).
    QImage RenderDesk(qreal dpr = 1.0);

    // Zoom: the desk drawn at a factor, or fitted to the window. The choice
    // is kept for the next start; a screen too small for it opens fitted.
    static constexpr int kZoomFit = 0;
    static const QList<int>& ZoomSteps();  // percent, ascending
    void SetZoomPercent(int nPercent);     // kZoomFit or one of the steps
    int GetZoomPercent() const { return m_nZoomPercent; }
    qreal GetZoom() const { return m_dZoom; }
    // The knob bitmaps kept scaled for the zoom painted (none at 100 % on a plain screen).
    const CScaledBitmaps& GetScaledBitmaps() const { return m_scaledBitmaps; }
    void ZoomStep(int nSteps);             // to the next steps up (+) or down (-) the screen holds
    // Whether the frame's screen holds the desk at nPercent (always, for a
    // view that is a window of its own).
    bool ScreenHolds(int nPercent) const;
    // The View menu's entries, made once for the frame's menu. They show the
    // zoom in effect: the fitted factor, and the steps the screen cannot hold
    // greyed.
    void FillViewMenu(QMenu* pMenu);

    virtual bool IsPatchViewOpen();
    void OnNameEdited(CMyEdit* pEdit) override;

    void OnToolsPatch();
    void OnToolsMonitor();
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    void OnEditUndo();

    // CConsoleView
    CKalvoCFDoc* GetDocument() const override { return m_pDocument; }
    QWidget* GetWindow() override;
    void SetCapture() override { m_bCapture = true; }
    CPoint GetScrollPosition() const override;
    void InvalidateRect(const CRect& rcWindow, bool bErase = false) override;
    CPoint GetCursorClientPos() const override;
    // CConsoleHost
    CVudConsole* GetConsole() const override { return m_pConsole; }
    // The control layer every input other than the desk's own pointer and
    // keys goes through (keys, wheel, remote control, GO).
    CDeskControl* GetControl() const { return m_pControl; }
    CMasterSection* GetMasterSection() const { return m_pMaster; }
    // Asks for a typed fade time; a wrong one is refused with a message.
    void OnFadeTimeDialog();

    bool HasCapture() const { return m_bCapture; }
    UINT GetTimerID() const { return m_nTimerID; }

    CVudConsole* m_pConsole = nullptr;
    CDeskControl* m_pControl = nullptr;
    CMasterSection* m_pMaster = nullptr;
    CDeskKeys* m_pKeys = nullptr;
    UINT m_nTimerID = 0;
    QWidget* m_pPatchFrame = nullptr;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    bool viewportEvent(QEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Touch: each finger is a hand of its own on the desk; the master
    // section's knob goes to the first finger on it.
    void OnTouch(QTouchEvent* pEvent);
    void OnTouchPressed(int nId, QPoint pt);
    // Window pixel -> the desk's client coordinates (desk less scroll position).
    QPoint ToDeskClient(const QPointF& ptWindow) const;
    // The zoomed desk in window pixels.
    QSize ZoomedSize() const;
    void ApplyZoom(qreal dZoom);
    qreal FitFactor() const;
    void PlaceNameBoxes();
    void UpdateScrollBars();
    void ResizeParentToFit();
    // The frame's room on its screen (less the window decorations); invalid
    // for a view that is a window of its own.
    QSize RoomOnScreen() const;
    void UpdateZoomActions();
    void RouteKeysOf(QWidget* pWidget);
    void LoadFadeTime();

    CKalvoCFDoc* m_pDocument;
    // One physical press of a held key is one key-down for the desk (F1
    // toggles the link once however long it is held).
    CHeldKeys m_heldKeys;
    // Set by a press in the view, cleared by the release it belongs to: a
    // release reaches the desk only when the press was ours.
    bool m_bCapture = false;
    // The finger holding the master section's knob, or -1.
    int m_nMasterTouch = -1;
    // Where the last lever was touched (desk coordinates): the lever the
    // arrow keys step until the mouse moves over the desk.
    bool m_bLeverTouched = false;
    CPoint m_ptLeverTouched;
    // Wheel turns of high-resolution wheels, until they make a notch.
    int m_nWheelRest = 0;
    int m_nZoomPercent = 100;
    bool m_bFramePlaced = false;  // the frame has been sized for the desk once
    qreal m_dZoom = 1.0;
    // The name boxes' places and fonts at 100 %, to scale from.
    QHash<QWidget*, QPair<QRect, QFont>> m_mapNameBoxes;
    QList<QAction*> m_arrZoomActions;
    QAction* m_pZoomIn = nullptr;
    QAction* m_pZoomOut = nullptr;
    QAction* m_pZoomActual = nullptr;
    // The knob and lamp bitmaps at the scale the desk was last painted.
    CScaledBitmaps m_scaledBitmaps;
};
