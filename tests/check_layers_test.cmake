# Runs the check of the layers on a small tree of its own, and fails unless the check names exactly the includes that
# reach into a layer above.  cmake -Dchecker=<check_layers.cmake> -Dfixture=<scratch folder> -P check_layers_test.cmake

# Each case: a file of the tree, some of its lines, and whether the check is to name the include that ends them.
set(cases
  [[foundation/plain.h|#include "interfaces/nimbar_svm.h"|named]]
  [[foundation/brackets.cpp|#include <kernel/solver.h>|named]]
  [[foundation/up.cpp|#include "../kernel/solver.h"|named]]
  [[foundation/io/dot.cpp|#include "./../../kernel/solver.h"|named]]
  [[kernel/matrix/climbs.cpp|#include "../../prediction/route.h"|named]]
  [[solvers/spaced.cpp|  #  include "cross_validation/grid.h"|named]]
  [[foundation/digraph.cpp|%:include "kernel/solver.h"|named]]
  [[foundation/next.cpp|#include_next <kernel/solver.h>|named]]
  [[foundation/import.cpp|#import "kernel/solver.h"|named]]
  [[foundation/behind_comment.cpp|/* first */ #include "kernel/solver.h"|named]]
  [[foundation/inner_comment.cpp|#include /* c */ "kernel/solver.h"|named]]
  [[foundation/inner_comments.cpp|# /* c */ include/**/<kernel/solver.h>|named]]
  [[foundation/spanning_comment.cpp|/* first
   second */ #include "kernel/solver.h"|named]]
  [[foundation/mark_in_literal.cpp|#define OPENING "/*"
#include "kernel/solver.h"|named]]
  [[foundation/mark_in_raw_literal.cpp|auto text = R"(" /* )"
#include "kernel/solver.h"|named]]
  [[foundation/mark_in_character.cpp|auto quote = '"' /* " */
#include "kernel/solver.h"|named]]
  [[foundation/spliced.cpp|#inc\
lude "kernel/solver.h"|named]]
  [[kernel/standard.cpp|#include <vector>|passed]]
  [[kernel/standard.cpp|#include <jni.h>|passed]]
  [[kernel/below.cpp|#include "foundation/console.h"|passed]]
  [[kernel/below.cpp|#include "../foundation/console.h"|passed]]
  [[kernel/below.cpp|#include "settings/kernel_control.h"|passed]]
  [[foundation/io/sibling.cpp|#include "../kernel/in_foundation.h"|passed]]
  [[foundation/comment.cpp|// #include "kernel/solver.h"|passed]]
  [[foundation/comment.cpp|/*
#include "kernel/solver.h"
*/|passed]]
  [[foundation/comment.cpp|// a line that goes on \
#include "kernel/solver.h"|passed]]
  [[foundation/comment.cpp|int value /* after code */ #include "kernel/solver.h"|passed]]
  [[interfaces/top.cpp|#include "prediction/route.h"|passed]]
)

file(REMOVE_RECURSE "${fixture}")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 file)
  list(GET case 1 line)
  file(APPEND "${fixture}/src/${file}" "${line}\n")
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -Dsource_folder=${fixture}/src -P ${checker}
  RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE report)
if(result EQUAL 0)
  message(SEND_ERROR "The check has passed a tree with includes from above.")
endif()

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 file)
  list(GET case 1 line)
  list(GET case 2 expected)
  string(REGEX MATCH "[<\"][^<>\"]*[>\"][ \t]*$" included "${line}")
  string(STRIP "${included}" included)
  string(FIND "${report}" "src/${file}: ${included}\n" at)
  if(at EQUAL -1 AND expected STREQUAL "named")
    message(SEND_ERROR "Not named: src/${file}: ${line}")
  elseif(at GREATER -1 AND expected STREQUAL "passed")
    message(SEND_ERROR "Named although it stays below: src/${file}: ${line}")
  endif()
endforeach()
