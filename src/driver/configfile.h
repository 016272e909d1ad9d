// The configuration file, read into a settings value by the one table of options' keys. It
// prints and ends nothing: a refusal comes back as its line for stderr.
#pragma once
#include <string>

#include "driver/runsettings.h"

// Applies the configuration text c_text (key = value lines, "#" comments) to s. "", or the
// refusal "NAME:LINE: reason" of its first bad line (c_name names the file).
std::string readconfigtext(runsettings& s, const std::string& c_text, const char* c_name);

// Reads the file c_path and applies it as readconfigtext. A file that does not exist is no
// error unless i_named (--config named it); one that cannot be read is.
std::string readconfigfile(runsettings& s, const char* c_path, int i_named);
