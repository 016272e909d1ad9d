// Text received from the far end made safe to show: a terminal is never sent a byte that it
// could obey (controls, DEL, 8-bit codes such as the C1 introducers).
#pragma once
#include <cstddef>

// Copies the NUL-terminated c_in into c_out (u_size bytes, u_size > 0), every byte outside
// printable ASCII (0x20..0x7E) written as "\xNN" (two upper-case hex digits). The result is
// always NUL-terminated; what does not fit is left off, never half an escape. Returns c_out.
// Four output bytes per input byte and one more for the NUL always suffice.
const char* showtext(char* c_out, size_t u_size, const char* c_in);
