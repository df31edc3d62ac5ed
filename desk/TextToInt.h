#pragma once
// Text typed into an edit box as a number: leading white space is skipped, an
// optional sign is read, then decimal digits up to the first other character;
// no digits gives 0. Digit strings beyond the signed 32-bit range saturate to
// INT_MIN or INT_MAX instead of wrapping.
#include <QString>

int TextToInt(const QString& text);
