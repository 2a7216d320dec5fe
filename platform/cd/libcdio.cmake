# libcdio for drives, images and READ TOC; libcdio-paranoia for audio reads.
# Opened on first use (CDLibrary.h), not linked: only headers and sonames.
if(NOT TARGET PkgConfig::CDIO)
  pkg_check_modules(CDIO REQUIRED IMPORTED_TARGET libcdio libcdio_cdda libcdio_paranoia)
endif()
vorn_on_demand_library(CDIO cdio VORN_CDIO_SONAME)
vorn_on_demand_library(CDIO cdio_cdda VORN_CDDA_SONAME)
vorn_on_demand_library(CDIO cdio_paranoia VORN_PARANOIA_SONAME)
# The on-demand opening is the event loop folder's.
target_link_libraries(${VORN_TARGET} PUBLIC vorn_platform_loop)
