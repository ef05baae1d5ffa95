# Runs qdvbs on the scripts in SCRIPT_DIR and checks output, errors and exit codes.
function(run script expected_rc)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env QD_FIXED_NOW=2024-03-07\ 10:30:00
                          ${QDVBS} ${SCRIPT_DIR}/${script} ${ARGN}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL expected_rc)
    message(FATAL_ERROR "${script}: exit code ${rc}, expected ${expected_rc}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect what actual expected)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${what}:\n[${actual}]\nexpected\n[${expected}]")
  endif()
endfunction()

run(hello.vbs 0 one "two words" 3)
expect("hello.vbs stdout" "${out}" "one;two words;3;\ncount 3 two words\n2024/3/7 hello.vbs\n")

run(fails.vbs 1)
expect("fails.vbs stderr" "${err}"
       "${SCRIPT_DIR}/fails.vbs(3, 11) Microsoft VBScript runtime error: Division by zero\n")

run(syntax.vbs 1)
expect("syntax.vbs stderr" "${err}"
       "${SCRIPT_DIR}/syntax.vbs(2, 11) Microsoft VBScript compilation error: Expected ')'\n")

# Description is the standard text; the console host names the member after it.
run(unsupported.vbs 1)
expect("unsupported.vbs stderr" "${err}"
       "${SCRIPT_DIR}/unsupported.vbs(3, 1) Microsoft VBScript runtime error: Object doesn't support this property or method: 'NoSuch'\n")

run(quits.vbs 7)
expect("quits.vbs stdout" "${out}" "before\n")
