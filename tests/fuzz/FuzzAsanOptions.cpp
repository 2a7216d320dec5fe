// Built into every fuzz target. The fuzzer frees everything an input allocated
// before the next input starts, so a quarantine of freed blocks far larger than
// one input's allocations only keeps the allocator handing out fresh pages
// (page faults and clearing cost more than the code under test); 64 MB still
// holds many inputs' worth of freed blocks, so a use after free within an input
// is caught. An ASAN_OPTIONS value given at run time overrides this.
extern "C" const char* __asan_default_options();

extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=64";
}
