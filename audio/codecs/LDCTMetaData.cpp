/*
 * Puts the metadata records into their starting state, for the constructors as well as for reuse.
 */
#include "LDCTMetaData.h"

#include <ctime>

void LDCTMetaDataWrite::Reset()
{
    valueA = valueB = 0;
    stopsAfterB = 0;
    for (auto& slot : text)
        slot[0] = '\0';
    creationTime = static_cast<std::uint32_t>(std::time(nullptr));
    byteField = kDefaultByteField;
    notes.Empty();
    attachments.Clear();
}

void LDCTMetaDataRead::Reset()
{
    // Qualified, so the base part is cleared without calling this override again.
    LDCTMetaDataWrite::Reset();
    version = 0;
    fileLength = 0;
    cipherState = kDCTCipherNotRead;
}
