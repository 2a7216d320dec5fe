# The tool test runs build/bin/vorn-image: build it first.
if(TARGET test_image_VornImageTool AND TARGET vorn-image)
  add_dependencies(test_image_VornImageTool vorn-image)
endif()
