# Checks that a portal host setting is a bare host name: no scheme, port, path, trailing "/",
# blank or empty value. A bad value stops the configure with a message naming the setting.
# Usable from a project and in script mode:
#   cmake -DNAME=MainSiteHost -DVALUE=http://x -P cmake/PortalHostCheck.cmake

function(quillmoor_portal_host_problem value out_var)
  set(problem "")
  if(value STREQUAL "")
    set(problem "it is empty")
  elseif(value MATCHES "[ \t\r\n]")
    set(problem "it contains a blank")
  elseif(value MATCHES "^[A-Za-z][A-Za-z0-9+.-]*:")
    if(value MATCHES "^[A-Za-z][A-Za-z0-9+.-]*://")
      set(problem "it has a scheme (\"${CMAKE_MATCH_0}\")")
    elseif(value MATCHES ":[0-9]*(/.*)?$")
      set(problem "it has a port")
    else()
      set(problem "it has a scheme")
    endif()
  elseif(value MATCHES "^[^/]+/$")
    set(problem "it has a trailing \"/\"")
  elseif(value MATCHES "/")
    set(problem "it has a path")
  elseif(value MATCHES ":")
    set(problem "it has a port")
  elseif(NOT value MATCHES "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$")
    set(problem "it is not a host name (letters, digits, \".\" and \"-\" only)")
  endif()
  set(${out_var} "${problem}" PARENT_SCOPE)
endfunction()

function(quillmoor_check_portal_host name value)
  quillmoor_portal_host_problem("${value}" problem)
  if(problem)
    message(FATAL_ERROR "${name} must be a bare host name such as \"www.example.com\", "
                        "but \"${value}\" is not: ${problem}.")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  quillmoor_check_portal_host("${NAME}" "${VALUE}")
  message(STATUS "${NAME} \"${VALUE}\" is a bare host name")
endif()
