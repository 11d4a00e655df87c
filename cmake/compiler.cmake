set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

find_package(Threads REQUIRED)

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow $<$<BOOL:${NIMBAR_WERROR}>:-Werror>)

# Multiplications and additions are fused only where the code says so. Left to the compiler, two copies of one loop
# could round differently, and a kernel value would depend on the path that computed it.
add_compile_options(-ffp-contract=off -fno-math-errno -fno-semantic-interposition)

if(NIMBAR_SANITIZE)
  add_compile_options(-fsanitize=${NIMBAR_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=${NIMBAR_SANITIZE})
endif()
