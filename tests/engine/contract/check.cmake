# Builds each broken task's probe and expects the build to fail with the
# contract's message naming what the task lacks.
#   cmake -DBUILD_DIR=... -P check.cmake
set(cases
  "contract_no_mutate|the task's Individual needs void mutate\\(\\)"
  "contract_old_evaluate_fitness|the task's Individual needs float evaluate_fitness\\(const EvaluationRuns&\\)"
  "contract_half_batch_hook|needs both evaluation_batch\\(\\) and evaluate_batch\\(...\\), or neither"
  "contract_no_write_network|the task's Individual needs QJsonArray write_network\\(\\) const")
set(failures "")
foreach(entry IN LISTS cases)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} target)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${entry}" ${from} -1 message)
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
