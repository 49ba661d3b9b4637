# Builds each broken task's probe and expects the build to fail with the
# contract's message naming what the task lacks.
#   cmake -DBUILD_DIR=... -P check.cmake
include(${CMAKE_CURRENT_LIST_DIR}/cases.cmake)
set(failures "")
foreach(entry IN LISTS contract_cases)
  contract_case("${entry}")
  set(target contract_${contract_name})
  set(message "${contract_message}")
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(status EQUAL 0)
    string(APPEND failures "${target}: built, but the task breaks the contract\n")
  elseif(NOT output MATCHES "${message}")
    string(APPEND failures "${target}: failed without the message \"${message}\":\n${output}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "every broken task was refused with its message")
