# The dangerous-goods texts, generated from the table in data/.
add_executable(sg-dg-codegen ${CMAKE_CURRENT_SOURCE_DIR}/data/sg_dg_codegen.cpp)
set(_sg_dg_out ${CMAKE_CURRENT_BINARY_DIR}/sg_dg_codes.cpp)
add_custom_command(OUTPUT ${_sg_dg_out}
                   COMMAND sg-dg-codegen ${CMAKE_CURRENT_SOURCE_DIR}/data/hin_un.tsv ${_sg_dg_out}
                   DEPENDS sg-dg-codegen ${CMAKE_CURRENT_SOURCE_DIR}/data/hin_un.tsv
                   COMMENT "Generating the dangerous-goods texts")
target_sources(korvane_core PRIVATE ${_sg_dg_out})
target_include_directories(korvane_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
# The engine's target lives in the parent folder: it needs the rule's target and the file's
# generated mark to see the output.
add_custom_target(sg_dg_codes DEPENDS ${_sg_dg_out})
add_dependencies(korvane_core sg_dg_codes)
set_source_files_properties(${_sg_dg_out} TARGET_DIRECTORY korvane_core PROPERTIES GENERATED TRUE)
