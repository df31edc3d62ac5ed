/*
 * Every indexed read and write goes through Check, and SetSize, RemoveAt and InsertAt test their
 * ranges first. Each of them throws rather than calling the vector. Sizes are reported as INT_PTR.
 * begin and end hand out the vector's own iterators, which are not checked.
 */
#pragma once
// Growable array with checked element access: an index outside the list
// raises CInvalidArgException instead of touching foreign memory.
#include "platform/CException.h"
#include "platform/KalvoTypes.h"

#include <algorithm>
#include <vector>

template <class TYPE>
class CArray
{
public:
    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }

    // New slots are value-initialised (null pointers, zero integers).
    void SetSize(INT_PTR nNewSize)
    {
        if (nNewSize < 0)
            AfxThrowInvalidArgException();
        // Shrinking drops trailing elements; growing value-initialises the new ones.
        m_data.resize(static_cast<size_t>(nNewSize));
    }
    INT_PTR Add(const TYPE& newElement)
    {
        m_data.push_back(newElement);
        return GetSize() - 1;
    }
    void RemoveAll()
    {
        m_data.clear();
        // clear keeps capacity; shrink_to_fit then asks the vector to give it back.
        m_data.shrink_to_fit();
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        // The range may end exactly at the size. With size 5, RemoveAt(3, 2) removes elements 3
        // and 4, while RemoveAt(4, 2) throws.
        if (nIndex < 0 || nCount < 0 || nIndex + nCount > GetSize())
            AfxThrowInvalidArgException();
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
    }
    void InsertAt(INT_PTR nIndex, const TYPE& newElement)
    {
        // An index equal to the size is allowed and appends.
        if (nIndex < 0 || nIndex > GetSize())
            AfxThrowInvalidArgException();
        m_data.insert(m_data.begin() + nIndex, newElement);
    }
    void Copy(const CArray& src) { m_data = src.m_data; }

    TYPE& ElementAt(INT_PTR nIndex) { return m_data[Check(nIndex)]; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return m_data[Check(nIndex)]; }
    // Returns a copy, unlike ElementAt and operator[], which return references.
    TYPE GetAt(INT_PTR nIndex) const { return m_data[Check(nIndex)]; }
    void SetAt(INT_PTR nIndex, const TYPE& newElement) { m_data[Check(nIndex)] = newElement; }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
    const TYPE& operator[](INT_PTR nIndex) const { return ElementAt(nIndex); }

    // Index of the first element equal to value, or -1.
    INT_PTR Find(const TYPE& value) const
    {
        auto it = std::find(m_data.begin(), m_data.end(), value);
        return it == m_data.end() ? -1 : static_cast<INT_PTR>(it - m_data.begin());
    }

    auto begin() { return m_data.begin(); }
    auto end() { return m_data.end(); }
    auto begin() const { return m_data.begin(); }
    auto end() const { return m_data.end(); }

private:
    // With size 3, only 0, 1 and 2 pass; -1 and 3 throw.
    size_t Check(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= GetSize())
            AfxThrowInvalidArgException();
        return static_cast<size_t>(nIndex);
    }

    std::vector<TYPE> m_data;
};
