# Build helpers shared by every folder.

# Debian's header-only libraries live in /usr/include, which must never be on a
# Windows include path: expose each one through a folder of links instead.
function(norvane_third_party_includes)
  set(dir ${CMAKE_BINARY_DIR}/third_party/include)
  file(MAKE_DIRECTORY ${dir})
  foreach(lib nlohmann)
    if(NOT EXISTS ${dir}/${lib})
      file(CREATE_LINK /usr/include/${lib} ${dir}/${lib} SYMBOLIC)
    endif()
  endforeach()
  add_library(third_party INTERFACE)
  target_include_directories(third_party SYSTEM INTERFACE ${dir} /usr/include/stb)
endfunction()

# norvane_embed(<target> <symbol> <file>): links <file> into <target>; the bytes
# are reached with `std::span<const unsigned char> <symbol>()` (declare it with
# NORVANE_EMBEDDED(<symbol>) from embedded.hpp).
function(norvane_embed target symbol file)
  get_filename_component(file ${file} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
  file(WRITE ${out}.tmp
"// Generated: embeds ${file}
#include <cstddef>
#include <span>
#define NORVANE_STR2(x) #x
#define NORVANE_STR(x) NORVANE_STR2(x)
#define NORVANE_SYM(x) NORVANE_STR(__USER_LABEL_PREFIX__) #x
asm(\".section .rdata,\\\"dr\\\"\\n.balign 16\\n.globl \" NORVANE_SYM(${symbol}_begin) \"\\n\"
    NORVANE_SYM(${symbol}_begin) \":\\n.incbin \\\"${file}\\\"\\n.globl \" NORVANE_SYM(${symbol}_end) \"\\n\"
    NORVANE_SYM(${symbol}_end) \":\\n.byte 0\\n.text\\n\");
extern \"C\" const unsigned char ${symbol}_begin[];
extern \"C\" const unsigned char ${symbol}_end[];
std::span<const unsigned char> ${symbol}() {
  return {${symbol}_begin, static_cast<std::size_t>(${symbol}_end - ${symbol}_begin)};
}
")
  file(COPY_FILE ${out}.tmp ${out} ONLY_IF_DIFFERENT)
  set_source_files_properties(${out} PROPERTIES OBJECT_DEPENDS ${file})
  target_sources(${target} PRIVATE ${out})
endfunction()

# Every test and helper executable carries the product's manifest, so that it
# runs with the same code page and awareness as setup.exe.
set(NORVANE_MANIFEST_RC ${CMAKE_SOURCE_DIR}/res/manifest.rc)

# norvane_add_gtest(<name> SOURCES ... LIBS ... [PROPERTIES ...])
function(norvane_add_gtest name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${arg_SOURCES} ${NORVANE_MANIFEST_RC})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT 300 ${arg_PROPERTIES})
endfunction()

# norvane_add_script_test(<name> <module>): the Python unit tests of one of
# our scripts, run from the current source folder; a unit test.
function(norvane_add_script_test name module)
  add_test(NAME ${name}
    COMMAND python3 -m unittest -v ${module}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES LABELS unit
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1;NORVANE_SCRIPTS=${CMAKE_SOURCE_DIR}/scripts")
endfunction()

# norvane_add_x_input_test(<name> <script> <test target>): a test whose
# script drives <test target>'s window with real X input on the build's test
# display; it takes the display and the prefix's clipboard alone.
function(norvane_add_x_input_test name script target)
  add_test(NAME ${name}
    COMMAND bash ${script} ${CMAKE_BINARY_DIR} $<TARGET_FILE:${target}>
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE LABELS input
    RESOURCE_LOCK "toolkit_widgets_clipboard;test_display")
endfunction()

# norvane_typeinfo_shadow(): GCC 12's C++23 <typeinfo> defines
# type_info::operator== inline, and the static libstdc++ defines the same
# symbol out of line; where -Os (or -O0) keeps a copy of its own in an object,
# the two clash at link time. A copy of the toolchain's header, first on the
# include path, forces the comparison inline everywhere, so no object carries
# a copy. Nothing is written where the toolchain's header lacks that pattern.
function(norvane_typeinfo_shadow)
  set(header)
  foreach(dir ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
    if(EXISTS ${dir}/typeinfo)
      set(header ${dir}/typeinfo)
      break()
    endif()
  endforeach()
  if(NOT header)
    return()
  endif()
  file(READ ${header} text)
  set(pattern "_GLIBCXX23_CONSTEXPR inline bool\n  type_info::operator==")
  string(FIND "${text}" "${pattern}" at)
  if(at EQUAL -1)
    return()
  endif()
  string(REPLACE "${pattern}" "[[__gnu__::__always_inline__]] _GLIBCXX23_CONSTEXPR inline bool\n  type_info::operator==" text "${text}")
  set(dir ${CMAKE_BINARY_DIR}/typeinfo_shadow)
  file(WRITE ${dir}/typeinfo.tmp "// Generated from ${header}: the comparison always inline.\n${text}")
  file(COPY_FILE ${dir}/typeinfo.tmp ${dir}/typeinfo ONLY_IF_DIFFERENT)
  include_directories(BEFORE SYSTEM ${dir})
endfunction()

# norvane_hot_sources(<regex> <targets...>): the sources of <targets> whose
# path matches <regex> compile for speed in Release, the rest for size.
function(norvane_hot_sources regex)
  foreach(target ${ARGN})
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "${regex}")
    if(sources)
      set_source_files_properties(${sources} TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS "$<$<CONFIG:Release>:-O3>")
    endif()
  endforeach()
endfunction()

set(NORVANE_INTER_DIR /usr/share/fonts/opentype/inter CACHE PATH "Debian's Inter faces (fonts-inter)")

# norvane_fonttools_python(): NORVANE_FONTTOOLS_PYTHON, a Python that has
# fontTools (Debian's python3-fonttools); the Python first on PATH may lack it.
function(norvane_fonttools_python)
  if(NORVANE_FONTTOOLS_PYTHON)
    return()
  endif()
  foreach(candidate python3 /usr/bin/python3)
    execute_process(COMMAND ${candidate} -c "import fontTools.subset" RESULT_VARIABLE missing OUTPUT_QUIET ERROR_QUIET)
    if(missing EQUAL 0)
      set(NORVANE_FONTTOOLS_PYTHON ${candidate} CACHE FILEPATH "A Python with fontTools" FORCE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "fontTools is missing: install python3-fonttools (scripts/setup-machine.sh)")
endfunction()
