// The readers of the options' values, one per setting: each takes the value's text (as typed on
// the command line or found after "key =" in the file) and sets the setting, or says why not.
// None prints or ends anything: the caller names where the value came from.
#pragma once
#include <string>

#include "driver/runsettings.h"

// A text as a line on stderr may show it: a character that is a control character, or becomes
// one cut to 7 bits as the modem gets it, as \xHH.
std::string shownvalue(const std::string& c_text);

// Flags: c_value nullptr (the command line) or yes/no, true/false, on/off, 1/0 (the file).
std::string setshort(runsettings& s, const char* c_value);
std::string setbios(runsettings& s, const char* c_value);
std::string setdirect(runsettings& s, const char* c_value);
std::string setabort(runsettings& s, const char* c_value);
std::string setmeasure(runsettings& s, const char* c_value);
std::string setstatus(runsettings& s, const char* c_value);
// --when-due: the target in milliseconds.
std::string setwhendue(runsettings& s, const char* c_value);

// Texts and paths.
std::string setprefix(runsettings& s, const char* c_value);
std::string setnumber(runsettings& s, const char* c_value);
std::string setfallback(runsettings& s, const char* c_value);
std::string setport(runsettings& s, const char* c_value);  // 1..4, or a device's path
std::string setdevice(runsettings& s, const char* c_value);
std::string setservice(runsettings& s, const char* c_value);
std::string setfeed(runsettings& s, const char* c_value);
std::string setlog(runsettings& s, const char* c_value);
std::string setstate(runsettings& s, const char* c_value);

// Numbers: whole decimal numbers only (leading blanks allowed); "25s", "1e3", "0x10" are none.
std::string setirq(runsettings& s, const char* c_value);
std::string settimeout(runsettings& s, const char* c_value);         // seconds
std::string setaccuracy(runsettings& s, const char* c_value);        // milliseconds
std::string setbeforemidnight(runsettings& s, const char* c_value);  // seconds
std::string setmarker(runsettings& s, const char* c_value);          // milliseconds
std::string setspeed(runsettings& s, const char* c_value);           // baud
std::string setzoneahead(runsettings& s, const char* c_value);       // /+: h or h:mm
std::string setzonebehind(runsettings& s, const char* c_value);      // /-: h or h:mm
std::string setzone(runsettings& s, const char* c_value);       // the file's zone: +h:mm or -h:mm
std::string setredialgap(runsettings& s, const char* c_value);  // seconds
std::string setredialmaxfail(runsettings& s, const char* c_value);   // attempts
std::string setredialhold(runsettings& s, const char* c_value);      // seconds
std::string setredialmaxcalls(runsettings& s, const char* c_value);  // attempts
std::string setredialwindow(runsettings& s, const char* c_value);    // seconds
