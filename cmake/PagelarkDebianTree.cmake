# Run by CPack in its staging tree before it makes the Debian package: does
# what dh_strip and dh_compress do for a Debian package, which a plain
# cmake --install leaves undone.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${status}")
  endif()
endfunction()

# No debugging symbols, nor the compiler's notes; a module keeps only the
# symbols that are linked against.
foreach(file IN LISTS CPACK_PAGELARK_PROGRAMS)
  run(${CPACK_PAGELARK_STRIP} --remove-section=.comment --remove-section=.note "${root}/${file}")
endforeach()
foreach(file IN LISTS CPACK_PAGELARK_MODULES)
  run(${CPACK_PAGELARK_STRIP} --remove-section=.comment --remove-section=.note --strip-unneeded
    "${root}/${file}")
endforeach()

# Manual pages and documents (not the copyright file) compressed, with no
# name or time stamp inside, so the same files give the same package.
foreach(file IN LISTS CPACK_PAGELARK_COMPRESSED)
  run(gzip -9nf "${root}/${file}")
endforeach()
