# XMLLibrary_bench loads and saves a 50,000-track library file with our XML
# code and with libxml2 side by side (libxml2 is never linked into the program).
if(TARGET XMLLibrary_bench)
  if(NOT TARGET PkgConfig::LIBXML2)
    pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
  endif()
  target_link_libraries(XMLLibrary_bench PRIVATE PkgConfig::LIBXML2)
endif()
