// What the configuration and the command line tell the platform before anything is opened: the
// device of a port, and the paths of the call log and the state folder. Also where the
// configuration file lives. Provided by the platform.
#pragma once

// The configuration file read when none is named ("" for none), e.g. "/etc/zavtime.conf".
const char* defaultconfigpath();

// Port i_port (0..3) is the device c_path for this run, instead of its usual one
// (ZAVTIME_COM1..4 on Linux).
void setportdevice(int i_port, const char* c_path);

// The path of port i_port's device, into c_buf of u_size characters.
void portdevicename(int i_port, char* c_buf, unsigned u_size);

// Checks port i_port's device without opening it: 0 when it exists and is a character device,
// else -1 after one line on stderr naming the device and the reason.
int checkportdevice(int i_port);

// The platform's path c_var ("ZAVTIME_LOG", "ZAVTIME_STATEDIR") is c_path, unless the caller's
// environment already names one: that one is kept.
void setplatformpath(const char* c_var, const char* c_path);
