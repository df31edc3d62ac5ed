// The test programs' common headers, compiled once per test program: the
// program's own set, GoogleTest and Qt's test library.
#include "KalvoPrecompiled.h"

#include <gtest/gtest.h>

#include <QTest>
