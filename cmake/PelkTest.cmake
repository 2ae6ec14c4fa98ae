find_package(GTest REQUIRED)
include(GoogleTest)

# pelk_add_test(NAME SOURCES a.cpp ... LIBS lib ... [GUI] [DATABASE] [TIMEOUT s])
# One executable per call; its cases are registered with CTest one by one.
#  GUI       runs with the offscreen platform and gets label "gui".
#  DATABASE  gets the path of the template database (built from db/schema) in
#            PELK_TEMPLATE_DB and label "database"; the fixture copies it per binary.
function(pelk_add_test name)
  cmake_parse_arguments(T "GUI;DATABASE" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  # Only a hang reaches it: every wait inside a test is bounded by far less, and one test
  # on a machine loaded three times over its cores runs several times slower.
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} pelk_test_support GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(labels unit)
  set(env "QT_QPA_PLATFORM=offscreen" "PELK_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(T_GUI)
    list(APPEND labels gui)
  endif()
  if(T_DATABASE)
    list(APPEND labels database)
    list(APPEND env "PELK_TEMPLATE_DB=${PELK_TEMPLATE_DB}")
    add_dependencies(${name} pelk_template_db)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT})
  # The discovery script flattens list-valued properties (LABELS unit database would turn
  # "database" into a property name), so the lists are set by a file of our own that
  # ctest includes after the discovered tests.
  set(props_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${props_file}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\" ENVIRONMENT \"${env}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props_file})
endfunction()

# pelk_case_folders(TARGET dir)
# The test lists its cases from the folders under `dir` when CTest discovers them, which
# happens after a link: a folder added or removed re-runs CMake (the glob is watched),
# which rewrites the list below and so relinks the test and lists its cases again.
function(pelk_case_folders target dir)
  file(GLOB casos LIST_DIRECTORIES true CONFIGURE_DEPENDS ${dir}/*)
  set(pastas)
  foreach(c IN LISTS casos)
    if(IS_DIRECTORY ${c})
      list(APPEND pastas ${c})
    endif()
  endforeach()
  list(SORT pastas)
  list(JOIN pastas "\n" texto)
  set(lista ${CMAKE_CURRENT_BINARY_DIR}/${target}_pastas_de_casos.txt)
  file(CONFIGURE OUTPUT ${lista} CONTENT "${texto}\n" @ONLY)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${lista})
endfunction()
