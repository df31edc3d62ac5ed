#pragma once
// The input/output monitor: for each of the 512 slots of one device, the
// level the desk sends and the level the device reports (the device that
// carries dimmers 1-512 unless the operator chooses another). It keeps no state of its
// own; every paint reads the frames as they are at that moment.
#include "platform/CObject.h"
#include "platform/CPoint.h"
#include "platform/CRect.h"
#include "platform/KalvoTypes.h"
#include "show/CKalvoCFDoc.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>

class CDC;

class CMonView : public QAbstractScrollArea, public CObject
{
    Q_OBJECT
public:
    // Attaches itself to the show; it detaches when destroyed.
    explicit CMonView(CKalvoCFDoc* pDoc, QWidget* pParent = nullptr);
    ~CMonView() override;

    CKalvoCFDoc* GetDocument() const { return m_pDocument; }
    // The universe whose device is shown (0: dimmers 1-512).
    void SetUniverse(int nUniverse);
    int GetUniverse() const { return m_nUniverse; }

    virtual void OnInitialUpdate();
    // Paints the monitor, or the part of it inside the surface's clip.
    virtual void OnDraw(CDC* pDC);
    // Marks every value cell for repainting.
    virtual void OnTimer(int nIDEvent);

    CPoint GetScrollPosition() const;
    // Painted area, in pixels.
    static constexpr int CX_SCROLL = 1470;
    static constexpr int CY_SCROLL = 700;
    static constexpr int TIMER_PERIOD_MS = 50;

    // Cells of address a (1..512), in scrolled coordinates.
    static CRect AddressRect(int a);
    static CRect OutRect(int a);
    static CRect InRect(int a);

    // The whole monitor drawn text by text: labels and addresses, and with
    // both frames given (513 bytes each) their values. OnDraw gives the same
    // pixels from painted-once layers.
    static void DrawLayout(CDC* pDC, const BYTE* pOut, const BYTE* pIn);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void timerEvent(QTimerEvent* pEvent) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateScrollBars();
    static const QImage& StaticLayer();
    static const QImage& ValueCell(BYTE b, COLORREF cr);

    QPointer<CKalvoCFDoc> m_pDocument;  // the show outlives its views; this keeps a stray one safe
    int m_nTimer = 0;
    int m_nUniverse = 0;
};
