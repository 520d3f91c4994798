# korvane_country_module(CC SOURCES files... NEURAL file AUTOMATON file [PICTURES file] [TEMPLATES file]
#                        [NEURAL2 file] [NO_LOCALIZED_CHAR])
# builds korvane_cm_<CC>.so into the engine's output folder from the module's
# sources and its data files (turned into C++ at build time), exporting only its
# four Cm*_<CC> entries.
set(KORVANE_CM_FRAMEWORK_DIR ${CMAKE_CURRENT_LIST_DIR})

function(korvane_country_module code)
  cmake_parse_arguments(M "NO_LOCALIZED_CHAR" "NEURAL;AUTOMATON;PICTURES;TEMPLATES;NEURAL2" "SOURCES" ${ARGN})
  set(target korvane_cm_${code})
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set(args --code ${code} --out ${gen} --neural ${M_NEURAL} --automaton ${M_AUTOMATON})
  set(inputs ${M_NEURAL} ${M_AUTOMATON})
  if(M_PICTURES)
    list(APPEND args --pictures ${M_PICTURES})
    list(APPEND inputs ${M_PICTURES})
  endif()
  if(M_TEMPLATES)
    list(APPEND args --templates ${M_TEMPLATES})
    list(APPEND inputs ${M_TEMPLATES})
  endif()
  if(M_NEURAL2)
    list(APPEND args --neural2 ${M_NEURAL2})
    list(APPEND inputs ${M_NEURAL2})
  endif()
  # A module without the localized-character export leaves it out of its export list.
  set(localized "\n    CmGetLocalizedChar_${code};")
  if(M_NO_LOCALIZED_CHAR)
    set(localized "")
  endif()
  add_custom_command(OUTPUT ${gen}/cm_data.h ${gen}/cm_data.cpp
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${gen}
                     COMMAND korvane-cm-datagen ${args}
                     DEPENDS korvane-cm-datagen ${inputs}
                     COMMENT "Generating the data of country module ${code}")
  set(exports ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(WRITE ${exports} "{\n  global:\n    CmInitialize_${code};\n    CmFinalize_${code};\n    CmGetVersion_${code};${localized}\n  local: *;\n};\n")
  add_library(${target} MODULE ${M_SOURCES} ${gen}/cm_data.cpp)
  target_include_directories(${target} PRIVATE ${gen} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE korvane_cm_framework)
  target_link_options(${target} PRIVATE -Wl,--version-script=${exports} -Wl,--exclude-libs,ALL -Wl,--no-undefined)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME korvane_cm_${code}
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                        LINK_DEPENDS ${exports})
  set_property(GLOBAL APPEND PROPERTY KORVANE_COUNTRY_MODULES ${target})
endfunction()

# korvane_cm_module_test(NAME SOURCES...): a test of built modules, opened from the output folder.
function(korvane_cm_module_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE korvane_training GTest::gtest_main ${CMAKE_DL_LIBS})
  target_include_directories(${name} PRIVATE ${KORVANE_CM_FRAMEWORK_DIR}/../tests ${PROJECT_SOURCE_DIR}/engine/modload)
  target_compile_definitions(${name} PRIVATE KORVANE_MODULE_DIR="${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
  get_property(modules GLOBAL PROPERTY KORVANE_COUNTRY_MODULES)
  add_dependencies(${name} ${modules})
  gtest_discover_tests(${name})
endfunction()

