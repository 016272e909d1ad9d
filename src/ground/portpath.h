// What the serial kit found a port's device to be at its open (a UART and its type, a USB-serial
// adapter and its driver, a pseudo-terminal) and what it set there for the lowest receive
// latency, for the verbose output.
#pragma once

// The lines that say so, each beginning with a blank and ending in a newline; "" when the kit has
// nothing to say or the port is not open.
const char* portnotes(int port);
