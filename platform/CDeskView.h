#pragma once
// What a desk element needs of the view that shows it: the scroll position
// (desk coordinates minus it are window coordinates), invalidation of a
// window rectangle, and where the pointer is in window coordinates.
#include "platform/CObject.h"
#include "platform/CPoint.h"
#include "platform/CRect.h"

class CDeskView
{
public:
    virtual ~CDeskView();
    virtual CPoint GetScrollPosition() const = 0;
    // Marks a window rectangle for repainting. The view repaints the whole
    // desk off-screen, so bErase only records the caller's wish.
    virtual void InvalidateRect(const CRect& rcWindow, bool bErase = false) = 0;
    // Current pointer position in window coordinates.
    virtual CPoint GetCursorClientPos() const = 0;
};
