#pragma once
// The user's default mail settings, for pre-filling a report form.

// Empties both 260-byte outputs and fills them from the desktop's mail
// preferences where there are any. Always true; missing preferences leave
// the outputs empty.
bool LEmailGetDefaultSettings(char* smtpHost, char* mailAccount);
