# The broken tasks of task.h: the target that builds each, its
# CONTRACT_CASE number there, and the pattern of the message the contract
# must give.
set(contract_cases
  "no_mutate|1|the task's Individual needs void mutate\\(\\)"
  "old_evaluate_fitness|2|the task's Individual needs float evaluate_fitness\\(const EvaluationRuns&\\)"
  "half_batch_hook|3|needs both evaluation_batch\\(\\) and evaluate_batch\\(...\\), or neither"
  "no_write_network|4|the task's Individual needs QJsonArray write_network\\(\\) const")

# Splits one entry into contract_name, contract_number and contract_message.
function(contract_case entry)
  string(FIND "${entry}" "|" first_bar)
  string(SUBSTRING "${entry}" 0 ${first_bar} name)
  math(EXPR after_name "${first_bar} + 1")
  string(SUBSTRING "${entry}" ${after_name} -1 rest)
  string(FIND "${rest}" "|" second_bar)
  string(SUBSTRING "${rest}" 0 ${second_bar} number)
  math(EXPR after_number "${second_bar} + 1")
  string(SUBSTRING "${rest}" ${after_number} -1 message)
  set(contract_name "${name}" PARENT_SCOPE)
  set(contract_number "${number}" PARENT_SCOPE)
  set(contract_message "${message}" PARENT_SCOPE)
endfunction()
