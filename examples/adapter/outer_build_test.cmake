# Configures and builds the outer project (outer/) with the given compiler,
# then has its adapter print its model: the framework builds and starts when
# another project adds this repository with add_subdirectory.
# Takes REPOSITORY, BUILD_DIR, GENERATOR, COMPILER, FLAGS and BUILD_TYPE.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN}\nexit: ${rc}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} -S ${REPOSITORY}/examples/adapter/outer -B ${BUILD_DIR} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${COMPILER} "-DCMAKE_CXX_FLAGS=${FLAGS}" -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    -DSKELVANE_REPOSITORY=${REPOSITORY})
run(${CMAKE_COMMAND} --build ${BUILD_DIR} --target outer-adapter -j 4)
run(${BUILD_DIR}/outer-adapter --model)
if(NOT out MATCHES "\"command\": \\[\n +\"outer-adapter\"\n +\\]")
  message(FATAL_ERROR "the outer adapter's model does not name it:\n${out}")
endif()
message(STATUS "the outer project built its adapter against skelvane::sdk")
