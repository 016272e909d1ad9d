// The usage text.
#include "driver/parse.h"
#include "driver/sources.h"
#include "ground/console.h"
#include "ground/settings.h"

namespace {
const char* const c_examplenumber = "01632960123";  // the example line's time service number
}

void helpscreen() {
  conprintf("\n Usage: zavtime,  followed by (in any order) \n");
  conprintf("     telephone number and qualifiers (/Xparam) \n");
  conprintf("\n Qualifiers are - \n");
  conprintf("    /?  -> Show this Help Screen \n");
  conprintf("    /H  -> Show this Help Screen \n");
  conprintf("    /S  -> short-form output (default NO) \n");
  conprintf("    /Pmodem_initialisation_string (def. %s) \n", gc_defaultprefix);
  conprintf("    /Cport_no (default 1) \n");
  conprintf("    /Ihardware_interrupt (def. 4,3,4,3 for port 1,2,3,4) \n");
  conprintf("    /B  -> set BIOS time only in convergence loop \n");
  conprintf("             (default: set PC clock always) \n");
  conprintf("    /Tmain_loop_timeout in seconds (default %3d) \n", gi_timeoutdef);
  conprintf("    /Eaccuracy_required (millisec) (default %4.0f) \n", gd_tolerancedef * 1000.0);
  conprintf("    /Wtime (secs) to wait before midnight (default %3d)\n", gu_beforemidnightdef);
  conprintf("    /Aabort rather than wait for midnight \n");
  conprintf("    /+local_time_zone_advance (hours or hours:minutes) \n");
  conprintf("    /-local_time_zone_retard (hours or hours:minutes) \n");
  conprintf("              (e.g. /+2 or /-1:30) \n");
  conprintf("    --help    -> Show this Help Screen (as the only argument) \n");
  conprintf("    --version -> Show the program's version (as the only argument) \n");
  conprintf("    /Mmarker_advance of the time unit (millisec) (default 0) \n");
  conprintf("    /Q  -> measure the PC clock's error only, set nothing \n");
  conprintf("    /Nshm_unit (0-3, default 0) or socket_path -> feed an NTP daemon (implies /Q) \n");
  conprintf("    /D  -> direct: the time source wired to the port, no modem, no number \n");
  conprintf("    /Fnumber -> a fallback number, dialled when a call fails (may be repeated) \n");
  conprintf("    /Uservice -> the time service: %s (default %s) \n", sourcenames(), gc_servicedef);
  conprintf("    /Rbaud -> the port's speed: 300 to 9600 (default: the service's) \n");
  conprintf("\n  EXAMPLE : ");
  conprintf("  ZAVTIME /S /PATV0E1Q0DT %s /C2 /T25 /E30 /+1:30 \n", c_examplenumber);
  conprintf(
      "\n  ENVIRONMENT : ZAVTIME_COM1..ZAVTIME_COM4 (the ports' devices), ZAVTIME_CLOCK "
      "(system or file:PATH), ZAVTIME_LOG (the call log) \n");
}
