#pragma once
// The input/output monitor: for each of the 512 slots of one device, the
// level the desk sends and the level the device reports (the device that
// carries dimmers 1-512 unless the operator chooses another). It keeps no state of its
// own; every paint reads the frames as they are at that moment. A view
// smaller than the monitor draws it smaller, as far as it stays readable;
// below that it scrolls.
#include "platform/CObject.h"
#include "platform/CPoint.h"
#include "platform/CRect.h"
#include "platform/CViewScale.h"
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
    // Paints the monitor at the view's factor, or the part of it inside the
    // surface's clip.
    virtual void OnDraw(CDC* pDC);
    // The factor the monitor is drawn at (1: its own size).
    qreal GetScale() const { return m_scale.GetFactor(); }
    // Marks every value cell for repainting.
    virtual void OnTimer(int nIDEvent);

    CPoint GetScrollPosition() const;
    // Painted area, in pixels.
    static constexpr int CX_SCROLL = 1470;
    static constexpr int CY_SCROLL = 700;
    static constexpr int TIMER_PERIOD_MS = 50;

    // Cells of address a (1..512), in the monitor's own units.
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
    // The painted-once layers at the view's factor and a surface's pixel
    // ratio: shared by every monitor at the monitor's own size on a surface
    // of ratio 1, made for this view at any other. The value cells follow
    // the static layer: ask for it first.
    bool UsesSharedLayers(qreal dRatio) const;
    const QImage& StaticLayer(qreal dRatio);
    const QImage& ValueCell(BYTE b, COLORREF cr, qreal dRatio);
    static QImage MakeStaticLayer(qreal dScale, qreal dRatio);
    static QImage MakeValueCell(BYTE b, COLORREF cr, qreal dScale, qreal dRatio);

    QPointer<CKalvoCFDoc> m_pDocument;  // the show outlives its views; this keeps a stray one safe
    int m_nTimer = 0;
    int m_nUniverse = 0;
    CViewScale m_scale;
    // Layers at m_scale and the surface's pixel ratio, when these are not both 1.
    QImage m_imgLayer;
    QImage m_arrCells[2][256];
};
