// The program's state folder, kept between calls (the service's /var/lib/zavtime, or the folder
// that ZAVTIME_STATEDIR names): small files, each named for what it holds, read and replaced
// whole. Provided by the platform (files on Linux, a store of the world in the simulation).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The host's real clock, whole seconds since 1970 (the world's true time in the simulation):
// what the state files stamp their entries with, since they outlive the monotonic clock.
int64_t wallsecs();

// Takes the lock of the file c_name, so that programs on other lines that read and replace it
// take turns; waits for it. 0 when taken, -1 (said why once on stderr) when the folder cannot
// be used: the file is then neither read nor written.
int statelock(const char* c_name);
void stateunlock(const char* c_name);

// Reads the whole file c_name into text. 1 read, 0 there is none, -1 it could not be read
// (said why on stderr).
int stateread(const char* c_name, std::string& text);

// Replaces the file c_name by text at once (a new file renamed over it): a reader finds the old
// one or the new one, never half. 0, or -1 (said why on stderr).
int statewrite(const char* c_name, const std::string& text);

// Moves the file c_name aside as c_name plus ".bad", replacing an earlier one, so that it is
// kept for a look but no longer read. 0, or -1 (said why on stderr).
int statesetaside(const char* c_name);

// Where the file c_name is, for messages ("/var/lib/zavtime/redial.state").
std::string statepath(const char* c_name);
