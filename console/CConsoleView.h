#pragma once
// What the console needs of the view that hosts it, beyond what every desk
// element needs: the show, the window that parents the name boxes and takes
// the focus, and pointer capture.
#include "platform/CDeskView.h"

class CKalvoCFDoc;
class QWidget;

class CConsoleView : public CDeskView
{
public:
    virtual CKalvoCFDoc* GetDocument() const = 0;
    // The window the name boxes are children of; giving it the focus takes
    // the focus away from a name box.
    virtual QWidget* GetWindow() = 0;
    virtual void SetCapture() = 0;
};
