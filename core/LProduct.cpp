/*
 * Serves the product's texts from string literals, which callers must neither change nor free.
 */
#include "LProduct.h"

#ifndef VORN_PRODUCT_VERSION
#error "the build gives the product's version"
#endif

namespace {

constexpr const char* kName = "Vorn DJ";

} // namespace

const char* LProductName()
{
    return kName;
}

const char* LProductVersion()
{
    return VORN_PRODUCT_VERSION;
}

const char* LProductLine()
{
    // Adjacent literals are joined at compile time, so VORN_PRODUCT_VERSION has to be a string
    // literal.
    static const char* const line = "Vorn DJ " VORN_PRODUCT_VERSION;
    return line;
}
