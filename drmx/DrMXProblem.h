#pragma once
// Why a device could not be found, opened or served. Backends and devices
// record the latest one; the output layer turns it into the operator's text.
enum class DrMXProblem
{
    None,
    NotFound,            // no interface of this kind is attached
    NoSuchPort,          // the configured port does not exist
    PortBusy,            // another program holds the port
    NameUnresolved,      // the host name does not resolve
    NetworkUnreachable,  // no route to the configured address
    NoMulticastRoute,    // no route for multicast: only a unicast destination can be sent to
    ServerNotRunning,    // the daemon that carries the universe does not answer
    OpenFailed,          // found, but it could not be opened
    WriteTimedOut,       // the interface stopped taking data
    DeviceLost,          // unplugged, or the connection closed
    SendFailed,          // the system refused to send
};
