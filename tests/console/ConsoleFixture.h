/*
 * Builds a fresh console for each test against one loopback output device and an empty document,
 * and gives tests shortcuts into it. SetUp resets output before Build, and TearDown destroys the
 * console before resetting output again, so no test sees another's frames or dimmers. The pointer
 * helpers feed the console's own mouse handlers, and Slot reads back what the device received.
 */
#pragma once
// A built console in a window-less view: the view records invalidations and
// captures, the name boxes live in a real (offscreen) widget, and one
// loopback device receives the output.
#include "console/CConsoleView.h"
#include "console/CVudConsole.h"
#include "desk/CChanLvDisp.h"
#include "desk/CChanModule.h"
#include "desk/CChanNameDisp.h"
#include "desk/CCross1Fader.h"
#include "desk/CCrossFader.h"
#include "desk/CMyEdit.h"
#include "desk/CVud.h"
#include "desk/CVudButton.h"
#include "desk/CVudFader.h"
#include "desk/CVudLamp.h"
#include "drmx/CDrMXRegistry.h"
#include "drmx/CLoopbackBackend.h"
#include "drmx/CLoopbackBus.h"
#include "output/COutChan.h"
#include "output/DmxRefresh.h"
#include "output/DoctorMXList.h"
#include "support/CRecordingDeskView.h"
#include "res/KalvoResources.h"
#include "show/CKalvoCFDoc.h"
#include "support/OutputReset.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <memory>

// Answers scroll and cursor queries from the recorder, so tests can set them, and counts
// SetCapture calls instead of taking the mouse.
class FakeConsoleView : public CConsoleView
{
public:
    CPoint GetScrollPosition() const override { return m_rec.GetScrollPosition(); }
    void InvalidateRect(const CRect& rc, bool bErase) override { m_rec.InvalidateRect(rc, bErase); }
    CPoint GetCursorClientPos() const override { return m_rec.GetCursorClientPos(); }
    CKalvoCFDoc* GetDocument() const override { return m_pDoc; }
    QWidget* GetWindow() override { return &m_window; }
    void SetCapture() override { ++m_nCaptures; }

    CRecordingDeskView m_rec;
    CKalvoCFDoc* m_pDoc = nullptr;
    QWidget m_window;
    int m_nCaptures = 0;
};

class ConsoleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KalvoInitResources();
        ResetOutputForTest();
        CLoopbackBus::Instance().SetDeviceCount(1);
        DmxRefreshProc(0, 0, 0, 0, 0);
        // The refresh runs once the bus has one device, and the assertion stops the test before
        // Build if that device is not counted.
        ASSERT_EQ(DmxDeviceCount(), 1);

        m_view.m_pDoc = &m_doc;
        // The document is attached before Build, and the window matches the 1190 x 664 image the
        // paint test draws into.
        m_view.m_window.resize(1190, 664);
        m_console = std::make_unique<CVudConsole>();
        m_console->Build(&m_view);
    }
    void TearDown() override
    {
        m_console.reset();
        ResetOutputForTest();
    }

    CVudConsole& C() { return *m_console; }
    // Faders are stored row by row, 24 to a row, so row 2, channel 5 is index 28.
    CVudFader* Fader(int row, int chan) { return C().m_aFaders[24 * (row - 1) + (chan - 1)]; }
    CCross1Fader* Lever(int n) { return C().m_aLevers[n]; }
    static CPoint KnobCentre(CFader* p)
    {
        CRect rc;
        return p->GetKnobRect(rc).CenterPoint();
    }
    static BYTE Slot(int slot)
    {
        BYTE out[513] = {};
        // A failed copy yields 0xEE, so a check that expects 0 cannot pass by accident.
        return DmxCopyFrames(0, out, nullptr) ? out[slot] : 0xEE;
    }
    void Press(CPoint pt) { C().OnLButtonDown(MK_LBUTTON, pt.x, pt.y); }
    void Move(CPoint pt) { C().OnMouseMove(MK_LBUTTON, pt.x, pt.y); }
    void Release() { C().OnLButtonUp(0, 0, 0); }

    FakeConsoleView m_view;
    CKalvoCFDoc m_doc;
    std::unique_ptr<CVudConsole> m_console;
};
