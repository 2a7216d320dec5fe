#pragma once

// The job interface the image codecs run against: a stop test, status,
// progress and error reports. Jobs and test doubles derive from
// LProcessInterfaceVoid.

#include "LProcessInterface.h"
#include "LProcessInterfaceVoid.h"
#include "LProcessInterfaceSubProcess.h"
