# Warnings and sanitizers shared by every target of the project.
add_library(orvan_options INTERFACE)
target_compile_options(orvan_options INTERFACE -Wall -Wextra)
target_compile_features(orvan_options INTERFACE cxx_std_20)

if(ORVAN_SANITIZE)
  string(REPLACE "," ";" _sanitizers "${ORVAN_SANITIZE}")
  foreach(_s IN LISTS _sanitizers)
    add_compile_options(-fsanitize=${_s})
    add_link_options(-fsanitize=${_s})
  endforeach()
  add_compile_options(-fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_definitions(ORVAN_SANITIZED=1)
endif()

if(ORVAN_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(ORVAN_SANITIZED=1 ORVAN_FUZZING=1)
endif()

# A static library from every *.cpp file of the calling folder and below, except subfolders
# that build their own target (they have a CMakeLists.txt) and files named in EXCLUDE.
function(orvan_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE _own_builds CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(_cm IN LISTS _own_builds)
    get_filename_component(_dir ${_cm} DIRECTORY)
    list(FILTER _sources EXCLUDE REGEX "^${_dir}/")
  endforeach()
  foreach(_ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM _sources ${CMAKE_CURRENT_SOURCE_DIR}/${_ex})
  endforeach()
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC orvan_options)
endfunction()

# One GoogleTest executable from every *.cpp file of the calling folder.
function(orvan_test name)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${_sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} orvan_options GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    ORVAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ORVAN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# A libFuzzer target from one source file; its corpus of kept inputs lives in fuzz/<name>/corpus.
function(orvan_fuzzer name source)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} orvan_options)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# A benchmark executable from every *.cpp file of the calling folder.
function(orvan_benchmark name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${_sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} orvan_options benchmark::benchmark_main)
  target_compile_definitions(${name} PRIVATE
    ORVAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ORVAN_BINARY_DIR="${PROJECT_BINARY_DIR}")
endfunction()

# Adds every subfolder of the calling folder that has a CMakeLists.txt.
function(orvan_add_subfolders)
  file(GLOB _dirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir IN LISTS _dirs)
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
