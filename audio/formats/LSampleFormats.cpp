/*
 * Converts single mu-law and A-law codes to and from samples through the g711 tables and encoders.
 */
#include "LSampleFormats.h"

#include "LG711.h"

int LSFULAW::Get() const
{
    return g711::kMuLawDecode.value[code];
}

void LSFULAW::Set(int sample)
{
    code = g711::EncodeMuLaw(sample);
}

int LSFALAW::Get() const
{
    return g711::kALawDecode.value[code];
}

void LSFALAW::Set(int sample)
{
    code = g711::EncodeALaw(sample);
}
