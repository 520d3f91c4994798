# Combed regions of interlaced frames; compressed fixtures go through libjpeg.
find_package(JPEG REQUIRED)
add_executable(ri_fields_test ${CMAKE_CURRENT_LIST_DIR}/ri_fields_test.cpp)
target_link_libraries(ri_fields_test PRIVATE korvane_core GTest::gtest_main JPEG::JPEG)
gtest_discover_tests(ri_fields_test)
