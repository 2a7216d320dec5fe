#include "LEmail.h"

bool LEmailGetDefaultSettings(char* smtpHost, char* mailAccount)
{
    // The Linux desktop keeps no shared outgoing-mail preferences, so there
    // is nothing to read.
    smtpHost[0] = 0;
    mailAccount[0] = 0;
    return true;
}
