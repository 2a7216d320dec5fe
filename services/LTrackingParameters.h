#pragma once
// The query parameters that the pages opened on the maker's servers carry:
// product and version, where this copy came from, how often help was
// opened, one sample of the command-use counts, and how long and how often
// the program has been used. Callers append, in this order: common, usage,
// then (where wanted) long-term, to a writer of kMakerURLChars that cuts
// what does not fit. Stored values are percent-encoded, so a referral code
// or tag holding '&', '#' or a blank cannot change the address. Without
// the user's yes (LMakerConsent) each appends nothing.

#include "LFormat.h"

#include <ctime>

class CmdCounts;

// "MakerServices"/"SendUsage": "0" leaves out the usage sample and the
// long-term counts (default "1").
constexpr const char* kSendUsageSetting = "SendUsage";

// "?software=Vorn&appname=...&version=...", then "&ref=" and "&svar=" when
// those settings hold something, then "&instby=...&help=N".
void LTrackingParametersAppendCommon(LFixedLengthStringWriterTemplate<char>& out);
// "&usage=" and six hex digits (command id, count up to FF) of a random used
// slot of the program's command-use counts; nothing when the first slot is
// empty.
void LTrackingParametersAppendUsage(LFixedLengthStringWriterTemplate<char>& out);
void LTrackingParametersAppendUsage(LFixedLengthStringWriterTemplate<char>& out, const CmdCounts& counts);
// "&days=D&runs=R" with R from "Settings"/"Runs".
void LTrackingParametersAppendLongTerm(LFixedLengthStringWriterTemplate<char>& out, int days);

// Whole days (rounded half up) from "Settings"/"InstallDateFirst" to now;
// false and 0 when no first-install time is stored. A time in the future
// gives 0.
bool LAppGetDaysSinceFirstInstalled(int& days);
bool LAppGetDaysSinceFirstInstalledAt(int& days, std::time_t now);

// A stored count as a number: decimal digits only (blanks around allowed),
// anything else 0, clamped to the int range.
int LTrackingParseCount(const char* text);
