#pragma once
// Whether anything at the far end is known to take a device's frames.
enum class DrMXPeer
{
    Direct,      // a wire or a daemon we talk to: its writes say it all
    NoReply,     // the protocol has no answer to wait for (sACN): sent, never confirmed
    Silent,      // asked (ArtPoll), and no node has answered for our universe
    Answered,    // a node answered that it takes our universe
    Deaf,        // another program holds the port that answers arrive on
};
