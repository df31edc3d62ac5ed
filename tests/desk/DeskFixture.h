#pragma once
// Shared pieces of the desk tests: the resources registered once, a canvas to
// paint on and probe, and a cross-fader wired the way the console wires it.
#include "desk/CCross1Fader.h"
#include "desk/CCrossFader.h"
#include "desk/CVud.h"
#include "desk/CVudButton.h"
#include "desk/CVudLamp.h"
#include "platform/CDC.h"
#include "support/CRecordingDeskView.h"
#include "res/KalvoResources.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>

// The resources are registered in the constructor, so that members of
// derived fixtures already find the knob bitmaps when they are built.
class DeskTest : public ::testing::Test
{
protected:
    DeskTest() { KalvoInitResources(); }
};

// A desk-sized image filled with a background colour that nothing else uses.
struct Canvas
{
    static constexpr COLORREF kBack = RGB(10, 20, 30);
    QImage image{1190, 664, QImage::Format_RGB32};

    Canvas() { image.fill(QColor(10, 20, 30)); }
    void Paint(const std::function<void(CDC*)>& draw)
    {
        QPainter painter(&image);
        CDC dc(&painter);
        draw(&dc);
    }
    COLORREF At(int x, int y) const
    {
        const QRgb p = image.pixel(x, y);
        return RGB(qRed(p), qGreen(p), qBlue(p));
    }
};

// Rows 0-3 with lamps on rows 1-3, two levers with their OFF/1/2/3 buttons,
// configured in the console's order.
struct CrossRig
{
    CRecordingDeskView view;
    CVud rows[4];
    CVudLamp lamps[4][2];
    CCross1Fader levers[2];
    CVudButton buttons[2][4];
    CCrossFader cross;

    CrossRig()
    {
        for (int r = 0; r <= 3; ++r) {
            rows[r].SetNumber(r);
            if (r == 0)
                continue;
            for (int side = 0; side < 2; ++side) {
                CVudLamp& lamp = lamps[r][side];
                rows[r].SetLamp(side, &lamp);
                lamp.SetGeometry(side == 0 ? 20 : 1020, 475 - 176 * (r - 1), 20, 20);
                lamp.SetNumber(r);
                lamp.SetView(&view);
                lamp.SetText(QString::number(r));
            }
        }
        for (int k = 0; k < 2; ++k) {
            CCross1Fader& lever = levers[k];
            lever.SetIndex(k);
            lever.SetCrossFader(&cross);
            lever.SetView(&view);
            cross.SetLever(k, &lever);
            lever.SetLeverGeometry(k == 0 ? 1091 : 1139, 420, 250, 50, 600, 44);
            lever.SetKnobBitmap(k == 0 ? 134 : 138);
            lever.SetGrabbedKnobBitmap(k == 0 ? 137 : 141);
        }
        cross.SetView(&view);
        cross.SetLinked(false);
        for (int k = 0; k < 2; ++k) {
            for (int i = 0; i < 4; ++i) {
                CVudButton& b = buttons[k][i];
                b.SetView(&view);
                levers[k].AddButton(&b);
                b.SetLever(&levers[k]);
                b.SetNumber(i);
                b.SetGeometry(k == 0 ? 1094 : 1136, 200 - 42 * i, 40, 40);
                levers[k].AddRow(&rows[i]);
            }
        }
        for (auto& column : buttons)
            for (CVudButton& b : column)
                b.ResetState();
        view.ClearInvalidations();
    }
};
