#pragma once
// Common base of the desk's objects: a virtual destructor, so that a run-time
// class test (dynamic_cast) and deletion through the base are always safe.
class CObject
{
public:
    CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
    virtual ~CObject();
};
