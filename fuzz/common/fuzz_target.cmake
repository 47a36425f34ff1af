# kestrove_add_fuzz_target(<name> <source>): a libFuzzer target when KESTROVE_LIBFUZZER is on (clang),
# otherwise a plain driver that runs the target over the committed seed corpus and a fixed number of
# deterministic mutations of each seed. Either way CTest runs it briefly as a smoke test.
function(kestrove_add_fuzz_target name source)
  set(target fuzz_${name})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
  if(KESTROVE_LIBFUZZER)
    add_executable(${target} ${source})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address)
    # New inputs go to a work folder, never into the committed corpus.
    set(work ${CMAKE_CURRENT_BINARY_DIR}/corpus_work)
    file(MAKE_DIRECTORY ${work})
    add_test(NAME ${target}_smoke COMMAND ${target} -runs=20000 -max_total_time=60 ${work} ${corpus})
  else()
    add_executable(${target} ${source} ${PROJECT_SOURCE_DIR}/fuzz/common/standalone_fuzz_driver.cpp)
    add_test(NAME ${target}_smoke COMMAND ${target} --mutations 200 ${corpus})
  endif()
  target_link_libraries(${target} PRIVATE vellum_core kestrove_warnings)
  set_tests_properties(${target}_smoke PROPERTIES TIMEOUT 300)
endfunction()
