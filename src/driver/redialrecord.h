// The redial record: the attempts at each number, kept in the state folder across restarts, and
// the redial rule applied to them before each dial. A record that is damaged or not ours is set
// aside with a warning and the program starts afresh; one that cannot be read or written is
// warned of and the calls go on without it.
#pragma once
#include "driver/redialrule.h"
#include "ground/calllog.h"
#include "ground/callstate.h"

// The rule's verdict for c_number now.
redialverdict redialverdictfor(const char* c_number);

// Shows that c_number is held back and until when (on stderr with /S).
void showheld(const char* c_number, const redialverdict& v);

// Records that cs.c_number is dialled now, open until redialnote: sets cs.l_dialat.
void redialbegin(callstate& cs);

// Completes the attempt that redialbegin opened, with the dials made, whether it connected and
// its end. Nothing when none was opened.
void redialnote(const callstate& cs, callresult r, int i_connected);
