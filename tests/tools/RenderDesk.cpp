// Draws the desk in a playing state (scenes on both levers, the levers
// linked, one fader in hand, a row showing its values) into a PNG, for
// looking at by eye: kalvo-render-desk OUT.png [SCALE]
#include "bench/BenchConsoleView.h"
#include "console/CVudConsole.h"
#include "desk/CCross1Fader.h"
#include "desk/CCrossFader.h"
#include "desk/CVudButton.h"
#include "desk/CVudFader.h"
#include "desk/CVudLamp.h"
#include "platform/CDC.h"
#include "res/KalvoResources.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

namespace {
CPoint Centre(CFader* p)
{
    CRect rc;
    return p->GetKnobRect(rc).CenterPoint();
}
CPoint Centre(CVudLamp* p)
{
    CRect rc;
    return p->GetRect(rc).CenterPoint();
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.png [SCALE]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    KalvoInitResources();
    const double scale = argc > 2 ? std::atof(argv[2]) : 1.0;

    BenchConsoleView view;
    CVudConsole console;
    console.Build(&view);
    for (int c = 1; c <= 24; ++c) {
        console.m_aFaders[c - 1]->SetLevel(static_cast<BYTE>(c * 10));
        console.m_aFaders[24 + c - 1]->SetLevel(static_cast<BYTE>(255 - c * 10));
        console.m_aFaders[48 + c - 1]->SetLevel(static_cast<BYTE>(c % 2 ? 255 : 0));
    }
    auto click = [&](CPoint pt) {
        console.OnLButtonDown(MK_LBUTTON, pt.x, pt.y);
        console.OnLButtonUp(0, pt.x, pt.y);
    };
    auto drag = [&](CPoint from, int dy) {
        console.OnLButtonDown(MK_LBUTTON, from.x, from.y);
        console.OnMouseMove(MK_LBUTTON, from.x, from.y + dy);
        console.OnLButtonUp(0, from.x, from.y + dy);
    };
    click(Centre(console.m_aButtons[1]));  // lever A: row 1
    click(Centre(console.m_aButtons[6]));  // lever B: row 2
    drag(Centre(console.m_aLevers[0]), -180);
    drag(Centre(console.m_aLevers[1]), 60);
    console.OnKeyDown(VK_F1, 1, 0);  // linked
    // In hand while drawn: a row-3 fader, and row 2's lamp held.
    const CPoint knob = Centre(console.m_aFaders[48 + 4]);
    console.OnLButtonDown(MK_LBUTTON, knob.x, knob.y);
    console.OnMouseMove(MK_LBUTTON, knob.x, knob.y + 40);
    console.OnLButtonDown(MK_LBUTTON, Centre(console.m_aLamps[2]).x, Centre(console.m_aLamps[2]).y);

    QImage image(QSize(1190, 664) * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(QColor(63, 63, 63));
    {
        QPainter painter(&image);
        CDC dc(&painter);
        console.Draw(&dc);
    }
    if (!image.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
