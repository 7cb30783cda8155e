// The entry of each program built for every platform (the conformance host,
// the Windows kernel programs), called by the platform's start-up code: the
// C runtime's main on hosted builds (base/hosted_main.cpp), our own on
// Windows (base/exe_entry.cpp).
#ifndef QUORVANT_BASE_PROGRAM_MAIN_H
#define QUORVANT_BASE_PROGRAM_MAIN_H

int programMain(int argc, char** argv);

#endif  // QUORVANT_BASE_PROGRAM_MAIN_H
