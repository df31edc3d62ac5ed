#pragma once
// One show as it stands in a show file: the channel of each of the 512
// dimmers, the 24 channel names and the 72 preset-row fader levels.
//
// A file is read completely into this copy first; the desk is changed only
// once the whole show has been read, so a damaged file changes nothing.
#include "platform/KalvoTypes.h"

#include <QString>

#include <array>
#include <cstdint>

class CArchive;

class CShowData
{
public:
    static constexpr int kDimmers = 512;
    static constexpr int kNames = 24;
    static constexpr int kLevels = 72;  // row 1 channels 1..24, row 2, row 3

    // Entry d - 1 is the channel of dimmer d; values outside 0..24 are kept
    // as they are (they patch nothing but are written back).
    std::array<std::int32_t, kDimmers> m_arrPatch{};
    std::array<QString, kNames> m_arrNames;
    std::array<BYTE, kLevels> m_arrLevels{};

    // Reads a whole show; on any failure raises the archive's exception and
    // leaves this object unchanged.
    void Load(CArchive& ar);
    void Store(CArchive& ar) const;

    bool operator==(const CShowData& other) const = default;
};
