# The libraries cmake/windows_imports.txt marks "delay-load": each gets an
# import library of its own, made from that table by scripts/check-imports.py
# and the toolchain's dlltool, whose calls go through the delay-load helper
# (and the hook in src/io/system_library.cpp) instead of the import table.
# norvane_delay_loaded links them all.
function(norvane_delay_loaded_libraries)
  set(table ${CMAKE_SOURCE_DIR}/cmake/windows_imports.txt)
  set(script ${CMAKE_SOURCE_DIR}/scripts/check-imports.py)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  file(STRINGS ${table} lines REGEX "^delay-load ")
  set(dir ${CMAKE_BINARY_DIR}/delay-load)
  # 32-bit names are decorated; -k gives the import the plain name.
  set(kill_at)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(kill_at -k)
  endif()
  set(libraries)
  foreach(line ${lines})
    string(REGEX REPLACE "^delay-load +([^ ]+)\\.dll.*$" "\\1" name "${line}")
    string(TOLOWER ${name} name)
    find_library(norvane_import_${name} NAMES lib${name}.a REQUIRED NO_CACHE)
    set(def ${dir}/${name}.def)
    set(library ${dir}/lib${name}_delay.a)
    add_custom_command(OUTPUT ${library}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${CMAKE_COMMAND} -E env NM=${CMAKE_NM}
              ${Python3_EXECUTABLE} ${script} ${table} --delay-def ${name}.dll ${norvane_import_${name}} ${def}
      COMMAND ${CMAKE_DLLTOOL} ${kill_at} -d ${def} -y ${library}
      DEPENDS ${table} ${script}
      COMMENT "Delay-load import library of ${name}.dll"
      VERBATIM)
    list(APPEND libraries ${library})
  endforeach()
  add_custom_target(norvane_delay_load_libraries DEPENDS ${libraries})
  add_library(norvane_delay_loaded INTERFACE)
  target_link_libraries(norvane_delay_loaded INTERFACE ${libraries})
  add_dependencies(norvane_delay_loaded norvane_delay_load_libraries)
endfunction()
