/*
 * Each helper builds its exception and throws it. Only endOfFile gets its own message.
 */
#include "platform/CException.h"

void AfxThrowInvalidArgException() { throw CInvalidArgException(); }
void AfxThrowMemoryException() { throw CMemoryException(); }
void AfxThrowArchiveException(CArchiveException::Cause cause)
{
    throw CArchiveException(cause, cause == CArchiveException::endOfFile ? "unexpected end of file" : "archive failure");
}
