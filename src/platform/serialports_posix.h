// The serial kit's ports, as the rest of the platform sees them.
#pragma once
#include <string>

namespace serial {

constexpr int kPorts = 4;

// The device of COM<port+1>: the one setportdevice named, else $ZAVTIME_COM1..4, by default
// /dev/ttyS0../dev/ttyS3.
std::string port_device(int port);

// The device that setportdevice named for COM<port+1>; "": none.
const std::string& device_override(int port);

// Puts every open port back as found at its open (termios, modem lines, exclusive mode), then
// closes it and removes its lock file. `drain` first lets queued output go out (bounded by
// its length at the line's speed, at most 3 s); without it only async-signal-safe calls are
// made and pending output is discarded.
void ports_restore(bool drain);

// A pause was taken (delay): the next empty read is a poll of a paced loop, not a spin.
void pause_taken();

}  // namespace serial
