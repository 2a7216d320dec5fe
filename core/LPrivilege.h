#pragma once
// Administrator rights: running a tool as root through the desktop's
// authentication agent (pkexec), and asking whether the user administers the
// machine. A tool that runs with rights is named by an absolute path to a
// root-owned file that nobody else can change; it is never looked up
// through PATH.

#include "LProcessInterface.h"
#include "LStringLongTemplate.h"

// Runs tool with arguments (a null-terminated array) as root. 1 when the user
// dismissed the password prompt; 2 when the tool is not trusted, cannot be
// run, was refused or ended with a failure; 0 when it ran and exited with 0.
// With echo, what the tool writes goes to the program's standard output.
// The job interface is taken for uniformity; the call neither stops nor
// reports.
LProcessResult LRunCommandWithPrivilege(LProcessInterface& job, const char* tool, const char* const* arguments,
                                        bool echo);
// The same with a command line split into the tool and its arguments.
LProcessResult LRunCommandWithPrivilege(LProcessInterface& job, const char* commandLine, bool echo);

// True for root and for members of the groups that administer a Linux
// machine ("sudo", "wheel", "admin").
bool LIsUserAdministrator();

// out (260 bytes): an absolute name unchanged (cut to 259 characters);
// otherwise the first executable file of that name in PATH; empty when none.
void LUnixExecutableGetAbsolutePath(char* out, const char* name);

// True when path is an absolute path to a regular file that root owns and
// that neither it nor any folder above it can be changed by anyone else.
bool LIsTrustedPrivilegedTool(const char* path);

// The program that asks for the rights ("/usr/bin/pkexec"); tests point it
// at a stand-in. Null restores the default.
void LSetPrivilegeLauncher(const char* path);
