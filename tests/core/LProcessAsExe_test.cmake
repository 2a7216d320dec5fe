# The child-instance test program is also the child it starts ("-exe"), so it
# brings its own main instead of gtest_main.
get_target_property(vorn_asexe_libs test_core_LProcessAsExe LINK_LIBRARIES)
list(REMOVE_ITEM vorn_asexe_libs GTest::gtest_main)
set_target_properties(test_core_LProcessAsExe PROPERTIES LINK_LIBRARIES "${vorn_asexe_libs}")
