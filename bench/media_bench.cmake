# Viewer media core: 4:2:0 conversion both ways, resize, JPEG decode against
# libjpeg-turbo's own tjDecompress2, JPEG encode.
find_library(TURBOJPEG_LIBRARY turbojpeg)
add_executable(media_bench ${CMAKE_CURRENT_LIST_DIR}/media_bench.cpp)
target_link_libraries(media_bench PRIVATE viewer_media benchmark::benchmark)
if(TURBOJPEG_LIBRARY)
  target_link_libraries(media_bench PRIVATE ${TURBOJPEG_LIBRARY})
  target_compile_definitions(media_bench PRIVATE MEDIA_BENCH_TURBOJPEG=1)
endif()
