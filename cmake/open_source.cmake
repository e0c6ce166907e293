# norvane_open_source_table(<target>): generates the table of open-source
# packages from the installed packages' metadata (scripts/licence_table.py)
# as norvane/open_source_table.inc in the generated folder, for <target>.
# A change of an installed package or of the parts list regenerates it.
function(norvane_open_source_table target)
  set(parts ${CMAKE_SOURCE_DIR}/cmake/open_source_parts.txt)
  set(script ${CMAKE_SOURCE_DIR}/scripts/licence_table.py)
  set(out ${NORVANE_GENERATED_DIR}/norvane/open_source_table.inc)
  add_custom_command(OUTPUT ${out}
    COMMAND python3 ${script} ${parts} ${out} ${CMAKE_CXX_COMPILER}
    DEPENDS ${script} ${CMAKE_SOURCE_DIR}/scripts/cpp_source.py ${parts} /var/lib/dpkg/status
    COMMENT "Reading the licences of the open-source packages"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
