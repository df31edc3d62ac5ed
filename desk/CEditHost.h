#pragma once
// A window whose edit boxes (CMyEdit) report to it: the console view takes
// channel-name changes, the patch view takes patch edits. A CMyEdit reports
// to the nearest ancestor widget that is a CEditHost.
class CMyEdit;

class CEditHost
{
public:
    virtual ~CEditHost() = default;
    virtual bool IsPatchView() const { return false; }
    virtual void OnNameEdited(CMyEdit* /*pEdit*/) {}
    virtual void OnPatchEditChange(CMyEdit* /*pEdit*/) {}
};
