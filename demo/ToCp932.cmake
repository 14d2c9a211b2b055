# Copies the tree SRC to DST, converting every file from UTF-8 to CP932 with iconv.
file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*)
foreach(f ${files})
  get_filename_component(dir ${DST}/${f} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  execute_process(COMMAND iconv -f UTF-8 -t CP932 ${SRC}/${f}
                  OUTPUT_FILE ${DST}/${f} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot convert ${f} to CP932")
  endif()
endforeach()
