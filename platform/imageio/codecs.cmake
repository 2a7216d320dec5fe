# The image codec libraries. Kept private: nothing above this folder sees
# their headers. LibRaw is taken in its thread-safe build without OpenMP.
foreach(mod libpng libjpeg libtiff-4 libopenjp2)
  string(TOUPPER ${mod} var)
  string(REPLACE "-" "_" var ${var})
  if(NOT TARGET PkgConfig::${var})
    pkg_check_modules(${var} REQUIRED IMPORTED_TARGET ${mod})
  endif()
  target_link_libraries(${VORN_TARGET} PRIVATE PkgConfig::${var})
endforeach()
find_path(LIBRAW_INCLUDE_DIR libraw/libraw.h REQUIRED)
find_library(LIBRAW_R_LIBRARY raw_r REQUIRED)
target_include_directories(${VORN_TARGET} PRIVATE ${LIBRAW_INCLUDE_DIR})
target_link_libraries(${VORN_TARGET} PRIVATE ${LIBRAW_R_LIBRARY})
