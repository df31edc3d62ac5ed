#pragma once
// The failures the desk raises. The user-interface event loop catches them,
// shows a message box and carries on.
#include <stdexcept>
#include <string>

class CException : public std::runtime_error
{
public:
    explicit CException(const std::string& what) : std::runtime_error(what) {}
};

// A list index outside its list, or an argument no operation can take.
class CInvalidArgException : public CException
{
public:
    explicit CInvalidArgException(const std::string& what = "invalid argument") : CException(what) {}
};

// Reading or writing a show file failed; m_cause says how.
class CArchiveException : public CException
{
public:
    enum Cause { none = 0, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
    explicit CArchiveException(Cause cause, const std::string& what = "archive failure")
        : CException(what), m_cause(cause) {}
    Cause m_cause;
};

// Memory could not be had (for example a string length in a show file that is too large).
class CMemoryException : public CException
{
public:
    explicit CMemoryException(const std::string& what = "out of memory") : CException(what) {}
};

[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowArchiveException(CArchiveException::Cause cause);
