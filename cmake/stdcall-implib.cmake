# Rewrites the import library of the 32-bit RyApiW32.dll (cmake -P, after the
# link).  The DLL exports plain names while the __stdcall symbols a caller's
# compiler emits carry @<argument bytes>, so the import library has to map
# _Name@N (and __imp__Name@N) onto the plain export Name: dlltool --kill-at
# from the list the linker wrote (lines "Name = Name@N @ordinal").
#   -DDLLTOOL=... -DEXPORTS_DEF=... -DDLL_NAME=... -DIMPORT_LIB=... -DWORK_DEF=...
file(STRINGS "${EXPORTS_DEF}" lines)
set(decorated "LIBRARY ${DLL_NAME}\nEXPORTS\n")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*([A-Za-z_][A-Za-z0-9_]*) = ([A-Za-z_][A-Za-z0-9_]*@[0-9]+)")
    string(APPEND decorated "    ${CMAKE_MATCH_2}\n")
    math(EXPR count "${count} + 1")
  elseif(line MATCHES "^[ \t]+[A-Za-z_]")
    message(FATAL_ERROR "stdcall-implib: an export without a stdcall suffix: ${line}")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "stdcall-implib: no exports in ${EXPORTS_DEF}")
endif()
file(WRITE "${WORK_DEF}" "${decorated}")
execute_process(COMMAND "${DLLTOOL}" --kill-at -d "${WORK_DEF}" -D "${DLL_NAME}" -l "${IMPORT_LIB}"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "stdcall-implib: dlltool failed (${rc})")
endif()
