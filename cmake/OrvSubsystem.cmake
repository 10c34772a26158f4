# One static library per subsystem, built from every source file under its folder.
#   orv_subsystem(NAME core DIR core [SOURCES a.cpp ...] [PUBLIC deps...] [PRIVATE deps...] [NORECURSE])
# PUBLIC: libraries its headers include (whoever includes those headers needs them too);
# PRIVATE: libraries only its sources include. The include-graph test (tests/build) reads these
# calls and checks them against the includes of every file.
# Test executables mirror the subsystem:
#   orv_tests(NAME core DIR core LIBS orv_core)
# A test suite's name chooses its CTest label by suffix: ...Peer -> peer, ...Gl -> gl,
# ...Slow -> slow, anything else -> unit.
set(ORV_UNIT_TEST_FILTER "-*Peer.*:*Gl.*:*Slow.*")

function(orv_subsystem)
  cmake_parse_arguments(S "NORECURSE" "NAME;DIR" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(S_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "orv_subsystem(${S_NAME}): unexpected ${S_UNPARSED_ARGUMENTS}")
  endif()
  if(S_SOURCES)
    list(TRANSFORM S_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/src/${S_DIR}/ OUTPUT_VARIABLE _src)
  elseif(S_NORECURSE)
    file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${S_DIR}/*.cpp ${CMAKE_SOURCE_DIR}/src/${S_DIR}/*.c)
  else()
    file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${S_DIR}/*.cpp ${CMAKE_SOURCE_DIR}/src/${S_DIR}/*.c)
  endif()
  if(NOT _src)
    set(_src ${CMAKE_SOURCE_DIR}/src/app/empty.cpp)
  endif()
  add_library(orv_${S_NAME} STATIC ${_src})
  target_include_directories(orv_${S_NAME} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(orv_${S_NAME} PUBLIC ${S_PUBLIC} Threads::Threads PRIVATE ${S_PRIVATE})
endfunction()

function(orv_tests)
  cmake_parse_arguments(T "" "NAME;DIR" "LIBS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${T_DIR}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${T_NAME}_tests ${_src})
  target_include_directories(${T_NAME}_tests PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${T_NAME}_tests PRIVATE ${T_LIBS} orv_testsupport GTest::gtest GTest::gtest_main GTest::gmock)
  # The folders reach the tests through orvtest::SourceDir()/BinaryDir(), not through the compile
  # line: a path there would make every test source new to the compiler cache in each clone.
  # Tests that run the whole program or real peers share fixed ports (Art-Net 6454, HTTP
  # 8080-8089, OSC 8020...): they take turns instead of answering each other's packets.
  set(_ports_lock RESOURCE_LOCK fixed_ports)
  if(ORV_OWN_NETWORK)
    # Each test in a network of its own (tests/CMakeLists.txt): the fixed ports are its own too.
    set(_ports_lock "")
    set_property(TARGET ${T_NAME}_tests PROPERTY CROSSCOMPILING_EMULATOR ${ORV_OWN_NETWORK})
    add_dependencies(${T_NAME}_tests orv_own_network)
  endif()
  set(_unit_lock "")
  set(_alone "")
  if(T_NAME STREQUAL "app")
    set(_unit_lock ${_ports_lock})
    # The whole program's picture and timing tests (fades run by frames, movies open on the main
    # thread) run alone: on a loaded machine the other tests would slow their frames.
    set(_alone RUN_SERIAL TRUE)
  endif()
  if(ORV_SANITIZE)
    orv_unit_suites(${T_NAME}_tests "${T_NAME}." "${_unit_lock}")
  else()
    gtest_discover_tests(${T_NAME}_tests TEST_FILTER "${ORV_UNIT_TEST_FILTER}"
      TEST_PREFIX "${T_NAME}." PROPERTIES LABELS unit ENVIRONMENT ORVANETZ_LOOPBACK_ONLY=1 ${_unit_lock} TIMEOUT 120 DISCOVERY_TIMEOUT 60)
  endif()
  gtest_discover_tests(${T_NAME}_tests TEST_FILTER "*Peer.*-*Jack*"
    TEST_PREFIX "${T_NAME}." PROPERTIES LABELS peer ENVIRONMENT ORVANETZ_LOOPBACK_ONLY=1 ${_ports_lock} ${_alone} TIMEOUT 300 DISCOVERY_TIMEOUT 60)
  # The JACK servers of a machine share one registry in shared memory, whatever their network:
  # the peer tests that start, stop and kill JACK servers take turns.
  gtest_discover_tests(${T_NAME}_tests TEST_FILTER "*Peer.*Jack*:*Jack*Peer.*"
    TEST_PREFIX "${T_NAME}." PROPERTIES LABELS peer ENVIRONMENT ORVANETZ_LOOPBACK_ONLY=1 RESOURCE_LOCK jack_servers ${_alone} TIMEOUT 300 DISCOVERY_TIMEOUT 60)
  gtest_discover_tests(${T_NAME}_tests TEST_FILTER "*Gl.*"
    TEST_PREFIX "${T_NAME}." PROPERTIES LABELS gl ENVIRONMENT ORVANETZ_LOOPBACK_ONLY=1 ${_alone} TIMEOUT 300 DISCOVERY_TIMEOUT 60)
  gtest_discover_tests(${T_NAME}_tests TEST_FILTER "*Slow.*"
    TEST_PREFIX "${T_NAME}." PROPERTIES LABELS slow ENVIRONMENT ORVANETZ_LOOPBACK_ONLY=1 ${_ports_lock} TIMEOUT 600 DISCOVERY_TIMEOUT 60)
endfunction()

# Sanitizer builds register their unit tests one CTest test per suite, not per test: a sanitized
# process takes about half a second of processor time to load and check its ~200 libraries before
# its first test runs, which was more than a third of the sanitizer passes. Every unit test still
# runs; a failing suite's output names the test that failed.
function(orv_unit_suites target prefix lock)
  set(_list ${CMAKE_CURRENT_BINARY_DIR}/${target}_unit_suites.txt)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${target}> -D OUT=${_list} -D "FILTER=${ORV_UNIT_TEST_FILTER}" -P ${CMAKE_SOURCE_DIR}/cmake/UnitSuites.cmake
    BYPRODUCTS ${_list} VERBATIM)
  set(_include ${CMAKE_CURRENT_BINARY_DIR}/${target}_unit_suites.cmake)
  file(GENERATE OUTPUT ${_include} CONTENT
"if(EXISTS \"${_list}\")
  file(STRINGS \"${_list}\" _suites)
  foreach(_s IN LISTS _suites)
    add_test(\"${prefix}\${_s}\" ${ORV_OWN_NETWORK} \"$<TARGET_FILE:${target}>\" \"--gtest_filter=\${_s}.*\")
    set_tests_properties(\"${prefix}\${_s}\" PROPERTIES LABELS unit ENVIRONMENT ORVANETZ_LOOPBACK_ONLY=1
      WORKING_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}\" TIMEOUT 1200 ${lock})
  endforeach()
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()
