// The child-instance job interface of a run with administrator rights
// ("-elevated"): the same records as a plain "-exe" run.
#pragma once

#include "LProcessAsExeInterface.h"

class LProcessAsExeElevatedInterface : public LProcessAsExeInterface {
public:
    using LProcessAsExeInterface::LProcessAsExeInterface;
};
