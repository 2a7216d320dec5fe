# The build tree finds the resources folder of the source tree when the
# programs run from it.
target_compile_definitions(${VORN_TARGET} PRIVATE
  VORN_BUILD_TREE_DIR="${CMAKE_BINARY_DIR}" VORN_SOURCE_TREE_DIR="${CMAKE_SOURCE_DIR}")
