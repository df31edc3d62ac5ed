/*
 * Gives the view interface its out-of-line virtual destructor.
 */
#include "platform/CDeskView.h"

CDeskView::~CDeskView() = default;
