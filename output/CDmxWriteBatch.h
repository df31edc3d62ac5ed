#pragma once
// Level writes made on a thread while a batch lives there wake the refresh
// once, when the outermost batch ends, instead of once a write: a lever move
// writes every channel, and the devices get one frame with all of them, not
// a run of frames each carrying one more channel. Batches nest.
class CDmxWriteBatch
{
public:
    CDmxWriteBatch();
    ~CDmxWriteBatch();
    CDmxWriteBatch(const CDmxWriteBatch&) = delete;
    CDmxWriteBatch& operator=(const CDmxWriteBatch&) = delete;

    // A write changed a frame: wakes the refresh now, or when the batch ends.
    static void Changed();
};
