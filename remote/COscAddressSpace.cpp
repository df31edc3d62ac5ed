#include "remote/COscAddressSpace.h"

#include <lo/lo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

bool COscAddressSpace::Number(const char* pszTypes, lo_arg** ppArgs, int nArgs, double& fValue, bool& bFloat)
{
    if (nArgs < 1 || !pszTypes || !ppArgs)
        return false;
    bFloat = false;
    switch (pszTypes[0]) {
    case LO_INT32: fValue = ppArgs[0]->i; break;
    case LO_INT64: fValue = static_cast<double>(ppArgs[0]->h); break;
    case LO_FLOAT: fValue = ppArgs[0]->f; bFloat = true; break;
    case LO_DOUBLE: fValue = ppArgs[0]->d; bFloat = true; break;
    case LO_TRUE: fValue = 1; break;
    case LO_FALSE: fValue = 0; break;
    default: return false;
    }
    return std::isfinite(fValue);
}

namespace {

// "1".."99" without a leading zero, then the end or a slash; -1 otherwise.
int smallNumber(const char*& p)
{
    if (*p < '1' || *p > '9')
        return -1;
    int n = *p++ - '0';
    if (*p >= '0' && *p <= '9')
        n = n * 10 + (*p++ - '0');
    return *p == '\0' || *p == '/' ? n : -1;
}

}  // namespace

CRemoteControl COscAddressSpace::ControlOf(const char* pszRest)
{
    // Read in place: a tablet sends these a thousand times a second.
    const char* p = pszRest;
    if (std::strncmp(p, "fader/", 6) == 0) {
        p += 6;
        const int nRow = smallNumber(p);
        if (nRow < 0 || *p++ != '/')
            return {};
        const int nChannel = smallNumber(p);
        return nChannel >= 0 && *p == '\0' ? CRemoteControl::Fader(nRow, nChannel) : CRemoteControl{};
    }
    if (std::strncmp(p, "lever/", 6) == 0 && (p[6] == 'a' || p[6] == 'b')) {
        const int nLever = p[6] - 'a';
        if (p[7] == '\0')
            return CRemoteControl::Lever(nLever);
        return std::strcmp(p + 7, "/row") == 0 ? CRemoteControl::LeverRow(nLever) : CRemoteControl{};
    }
    return CRemoteControl::FromText(QString::fromLatin1(pszRest));
}

COscRequest COscAddressSpace::Parse(const char* pszPath, const char* pszTypes, lo_arg** ppArgs, int nArgs)
{
    COscRequest req;
    const std::size_t nPrefix = std::strlen(kPrefix);
    if (!pszPath || std::strncmp(pszPath, kPrefix, nPrefix) != 0)
        return req;
    const char* pszRest = pszPath + nPrefix;
    if (std::strcmp(pszRest, "refresh") == 0) {
        req.m_nKind = COscRequest::REFRESH;
        return req;
    }
    if (std::strcmp(pszRest, "unsubscribe") == 0) {
        req.m_nKind = COscRequest::UNSUBSCRIBE;
        return req;
    }
    double fValue = 0;
    bool bFloat = false;
    const bool bNumber = Number(pszTypes, ppArgs, nArgs, fValue, bFloat);
    if (std::strcmp(pszRest, "subscribe") == 0) {
        if (nArgs == 0) {
            req.m_nKind = COscRequest::SUBSCRIBE;
        } else if (bNumber && !bFloat && fValue >= 1 && fValue <= 65535) {
            req.m_nKind = COscRequest::SUBSCRIBE;
            req.m_nPort = static_cast<int>(fValue);
        }
        return req;
    }

    const CRemoteControl control = ControlOf(pszRest);
    // Row buttons are a MIDI mapping's target; OSC chooses the row by number.
    if (!control.IsValid() || control.m_nKind == CRemoteControl::ROW_BUTTON)
        return req;
    req.m_command.m_control = control;
    if (control.m_nKind == CRemoteControl::GO) {
        // A press: no argument or a non-zero one. Zero is the release.
        if (nArgs == 0)
            req.m_nKind = COscRequest::COMMAND;
        else if (bNumber)
            req.m_nKind = fValue != 0 ? COscRequest::COMMAND : COscRequest::NOTHING;
        req.m_command.m_nValue = 1;
        return req;
    }
    if (!bNumber)
        return req;
    // True and false are a switch's values; a level, a row or a time wants a number.
    const bool bBoolean = pszTypes[0] == LO_TRUE || pszTypes[0] == LO_FALSE;
    if (bBoolean && control.m_nKind != CRemoteControl::LINK && control.m_nKind != CRemoteControl::BLACKOUT)
        return req;
    switch (control.m_nKind) {
    case CRemoteControl::FADER:
    case CRemoteControl::LEVER:
    case CRemoteControl::MASTER: {
        // Clamped first: a huge float has no rounding.
        const double fLevel = bFloat ? std::round(std::clamp(fValue, 0.0, 1.0) * 255.0) : fValue;
        req.m_command.m_nValue = static_cast<int>(std::clamp(fLevel, 0.0, 255.0));
        break;
    }
    case CRemoteControl::LEVER_ROW:
        // A choice, not a level: only the four rows themselves.
        if (fValue != std::floor(fValue) || fValue < 0 || fValue > CRemoteControl::kRows)
            return req;
        req.m_command.m_nValue = static_cast<int>(fValue);
        break;
    case CRemoteControl::LINK:
    case CRemoteControl::BLACKOUT:
        req.m_command.m_nValue = bFloat ? (fValue >= 0.5 ? 1 : 0) : (fValue != 0 ? 1 : 0);
        break;
    case CRemoteControl::FADE_TIME: {
        // Seconds in steps of 0.1; a time the desk cannot take is refused.
        const double fTenths = std::round(fValue * 10.0);
        if (fTenths < 0 || fTenths > 999)
            return req;
        req.m_command.m_nValue = static_cast<int>(fTenths);
        break;
    }
    default: return req;
    }
    req.m_nKind = COscRequest::COMMAND;
    return req;
}

QByteArray COscAddressSpace::AddressOf(const CRemoteControl& control)
{
    return QByteArray(kPrefix) + control.ToText().toLatin1();
}
