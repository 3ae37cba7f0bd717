# How a design and its programs are built, the same in five/, six/ and f23/.

# One program of a design, from its folder: models.cpp as a library (the
# benchmark and the in-process tests link it), main.cpp as the executable,
# and <name>_test.cpp, which also runs the executable through its real main.
function(design_program name design)
  add_library(${name}_models models.cpp)
  target_link_libraries(${name}_models PUBLIC ${design})
  target_include_directories(${name}_models PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

  add_executable(${name} main.cpp)
  target_link_libraries(${name} ${name}_models)

  if(ZEL_BUILD_TESTS)
    add_executable(${name}_test ${name}_test.cpp)
    target_link_libraries(${name}_test ${name}_models test_support test_main)
    target_compile_definitions(${name}_test PRIVATE PROGRAM="$<TARGET_FILE:${name}>")
    add_dependencies(${name}_test ${name})
    add_test(NAME ${name}_test COMMAND ${name}_test)
  endif()
endfunction()

# The design's data entry and driver through a real main without models
# (entry_probe.cpp), built with and without the summary block, and
# <design>_test.cpp, which runs both.
function(design_probe_test design)
  if(NOT ZEL_BUILD_TESTS)
    return()
  endif()
  foreach(kind summary plain)
    add_executable(${design}_probe_${kind} entry_probe.cpp)
    target_link_libraries(${design}_probe_${kind} ${design})
  endforeach()
  target_compile_definitions(${design}_probe_summary PRIVATE SUMMARY=1)
  target_compile_definitions(${design}_probe_plain PRIVATE SUMMARY=0)
  add_executable(${design}_test ${design}_test.cpp)
  target_link_libraries(${design}_test ${design} test_support test_main)
  target_compile_definitions(${design}_test PRIVATE
    PROBE_SUMMARY="$<TARGET_FILE:${design}_probe_summary>"
    PROBE_PLAIN="$<TARGET_FILE:${design}_probe_plain>")
  add_dependencies(${design}_test ${design}_probe_summary ${design}_probe_plain)
  add_test(NAME ${design}_test COMMAND ${design}_test)
endfunction()
