/*
 * A view with no window for benchmarks: scroll and cursor positions are the origin, capture does
 * nothing, and each invalidation only adds to a counter.
 */
#pragma once
// A console view without a window, for benchmarks: counts invalidations.
#include "console/CConsoleView.h"

#include <QWidget>

class BenchConsoleView : public CConsoleView
{
public:
    CPoint GetScrollPosition() const override { return {}; }
    void InvalidateRect(const CRect&, bool) override { ++m_nInvalidations; }
    CPoint GetCursorClientPos() const override { return {}; }
    CKalvoCFDoc* GetDocument() const override { return m_pDoc; }
    QWidget* GetWindow() override { return &m_window; }
    void SetCapture() override {}

    // Set by the benchmark before the console is built on this view.
    CKalvoCFDoc* m_pDoc = nullptr;
    QWidget m_window;
    long m_nInvalidations = 0;
};
