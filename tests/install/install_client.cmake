# cmake -P script behind the install.client test: install, configure the
# client against the install, build it, run it.

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " cmd "${ARGN}")
    message(FATAL_ERROR "failed (${rc}): ${cmd}")
  endif()
endfunction()

set(prefix ${SCRATCH}/prefix)
set(client_build ${SCRATCH}/client-build)
file(REMOVE_RECURSE ${SCRATCH})

run(${CMAKE_COMMAND} --install ${VEXTAL_BUILD_DIR} --prefix ${prefix})
if(NOT EXISTS ${prefix}/lib/cmake/Vextal/VextalConfig.cmake
   AND NOT EXISTS ${prefix}/lib64/cmake/Vextal/VextalConfig.cmake)
  message(FATAL_ERROR "install did not produce lib/cmake/Vextal/VextalConfig.cmake")
endif()

run(${CMAKE_COMMAND} -S ${CLIENT_SOURCE_DIR} -B ${client_build}
  -G ${CMAKE_GENERATOR} -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
  -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
  -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
  "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
  -DCMAKE_PREFIX_PATH=${prefix}
  -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON)
run(${CMAKE_COMMAND} --build ${client_build})
run(${client_build}/vextal_client)
