/*
 * Gives the abstract backend its defaulted virtual destructor out of line.
 */
#include "drmx/CDrMXBackend.h"

CDrMXBackend::~CDrMXBackend() = default;
