# The library that `cmake --install` ships holds no test hook, while the C-level
# test binary, linked with the objects built for tests, holds every one of them:
# so a hook compiled in by mistake is seen, and a renamed hook fails here too
# rather than passing unnoticed.
# Usage: cmake -DNM=nm -DBUILD_DIR=build -DTEST_BINARY=build/morlix_capi -P hooks.cmake
set(hooks
  "morlix::vmparse::rde_alloc_budget"        # allocation-failure budget of the parser engine
  "morlix::elementwise::reductionProcs"      # table of reductions with their line-by-line twins
  "::LineByLine<"                            # the line-by-line reference reductions
  "morlix::LayOutDouble\\(")                 # the host's layout from given digits
# Present in every build: shows that the symbol table can be read at all.
set(always "morlix::WriteShortestDouble\\(")

set(dest ${BUILD_DIR}/hookcheck-install)
file(REMOVE_RECURSE ${dest})
set(ENV{DESTDIR} ${dest})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr/local
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install into ${dest} failed:\n${out}")
endif()
file(GLOB_RECURSE shipped ${dest}/*libmorlix.so)
list(LENGTH shipped n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "expected one installed libmorlix.so under ${dest}, found: ${shipped}")
endif()

function(symbols file var)
  execute_process(COMMAND ${NM} -C ${file} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} -C ${file} failed: ${err}")
  endif()
  if(NOT out MATCHES "${always}")
    message(FATAL_ERROR "${file} has no readable symbol table (no ${always}): hooks cannot be checked")
  endif()
  set(${var} "${out}" PARENT_SCOPE)
endfunction()
symbols(${shipped} libsyms)
symbols(${TEST_BINARY} testsyms)

set(faults)
foreach(h ${hooks})
  string(REPLACE "\\" "" name "${h}")
  if(libsyms MATCHES "${h}")
    list(APPEND faults "the installed library holds the test hook ${name}")
  endif()
  if(NOT testsyms MATCHES "${h}")
    list(APPEND faults "the test binary lacks ${name}: update the list of hooks in this file")
  endif()
endforeach()
if(faults)
  string(REPLACE ";" "\n" faults "${faults}")
  message(FATAL_ERROR "${faults}")
endif()
message(STATUS "no test hook in ${shipped}")
file(REMOVE_RECURSE ${dest})
