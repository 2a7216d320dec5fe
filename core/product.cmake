# The product's version comes from the project's one version number; only the
# file that holds it is rebuilt when it changes.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/LProduct.cpp PROPERTIES
  COMPILE_DEFINITIONS VORN_PRODUCT_VERSION="${PROJECT_VERSION}")
