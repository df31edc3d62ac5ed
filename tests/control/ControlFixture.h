/*
 * Puts a control layer over the console fixture's console, with a clock that reads a test-held
 * time and a listener that records every reported change. Tests move that time with Advance, which
 * also steps any fade, and count the recorded changes by kind.
 */
#pragma once
// The console fixture with the control layer on top, a fake steady clock
// and a record of everything the layer reports.
#include "console/ConsoleFixture.h"
#include "control/CDeskControl.h"
#include "output/DmxMaster.h"

#include <chrono>
#include <vector>

class ControlFixture : public ConsoleFixture
{
protected:
    using Change = CDeskControl::Change;

    void SetUp() override
    {
        ConsoleFixture::SetUp();
        m_control = std::make_unique<CDeskControl>(m_console.get());
        m_control->SetClock([this] { return m_now; });
        m_control->AddListener([this](const Change& c) { m_changes.push_back(c); });
    }
    void TearDown() override
    {
        // The layer built over the console is released before the console fixture tears down.
        m_control.reset();
        ConsoleFixture::TearDown();
    }

    CDeskControl& K() { return *m_control; }
    void Advance(std::chrono::milliseconds ms)
    {
        // Time moves first, so StepFade reads the new time.
        m_now += ms;
        K().StepFade();
    }
    int Count(Change::EKind kind) const
    {
        int n = 0;
        for (const Change& c : m_changes)
            n += c.nKind == kind;
        return n;
    }

    std::unique_ptr<CDeskControl> m_control;
    // Begins 1000 s past the clock's epoch and moves only through Advance.
    std::chrono::steady_clock::time_point m_now{std::chrono::seconds(1000)};
    std::vector<Change> m_changes;
};
