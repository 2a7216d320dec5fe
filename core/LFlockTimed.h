#pragma once
// A BSD advisory lock taken within a time limit.

// Timeouts in use across the system.
constexpr unsigned kFlockTimeout200Ms = 200;
constexpr unsigned kFlockTimeout1000Ms = 1000;
constexpr unsigned kFlockTimeout3000Ms = 3000;
constexpr unsigned kFlockTimeout10000Ms = 10000;

// operation is LOCK_SH or LOCK_EX with LOCK_NB. Tries at once, then after
// sleeps of timeout/32+1 ms doubling each time, and gives up once the next
// sleep would reach the timeout. 0 when the lock was granted, non-zero (errno
// set) otherwise; a failure other than EWOULDBLOCK ends at once. Blocks the
// calling thread.
int flocktimed(int descriptor, int operation, unsigned timeoutMs);
