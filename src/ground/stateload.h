// Reading a state file that may be damaged: one way for every file the program keeps, so that
// each sets a bad one aside and says so in the same words.
#pragma once
#include <functional>
#include <string>

// Reads the file c_file (its lock held by the caller) and hands its text to parse, which fills
// the caller's record or says in why what is wrong. A text that parse refuses is set aside as
// c_file plus ".bad" with a warning that names the file as c_what ("redial record"). true when
// a file was read and parse took it; false when there is none, it cannot be read or was set aside.
bool stateload(const char* c_file, const char* c_what,
               const std::function<bool(const std::string& text, std::string& why)>& parse);
