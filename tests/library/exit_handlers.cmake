# Fails if the shared library registers a destructor to be called at exit: threads of a host may still call while its
# exit handlers run, and would find the object destroyed. objdump -d shows which function registers it.
#   cmake -Dnm=<nm> -Dlibrary=<shared library> -P exit_handlers.cmake
execute_process(COMMAND ${nm} -D --undefined-only ${library} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
if(NOT symbols MATCHES "U [A-Za-z_]")
  message(FATAL_ERROR "nm names no undefined symbols of ${library}")
endif()
string(REGEX MATCHALL "__cxa_(thread_)?atexit[A-Za-z_]*" handlers "${symbols}")
if(handlers)
  message(FATAL_ERROR "${library} calls ${handlers}: make its process-wide objects with *new, never to be destroyed")
endif()
