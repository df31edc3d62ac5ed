#pragma once
// A desk view without a window: it records every invalidation, and tests set
// its scroll position and pointer position.
#include "platform/CDeskView.h"

#include <vector>

class CRecordingDeskView : public CDeskView
{
public:
    struct Invalidation
    {
        CRect rect;
        bool erase;
    };

    CPoint GetScrollPosition() const override { return m_ptScroll; }
    void InvalidateRect(const CRect& rcWindow, bool bErase = false) override
    {
        m_invalidations.push_back({rcWindow, bErase});
    }
    CPoint GetCursorClientPos() const override { return m_ptCursor; }

    void SetScrollPosition(CPoint pt) { m_ptScroll = pt; }
    void SetCursorClientPos(CPoint pt) { m_ptCursor = pt; }
    const std::vector<Invalidation>& Invalidations() const { return m_invalidations; }
    void ClearInvalidations() { m_invalidations.clear(); }

private:
    CPoint m_ptScroll;
    CPoint m_ptCursor;
    std::vector<Invalidation> m_invalidations;
};
