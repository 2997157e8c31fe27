# Checks that a portal host setting is a bare host name: no scheme, port, path, trailing "/",
# blank or empty value, and the shape of a DNS name (labels of 1 to 63 letters, digits and
# inner hyphens; at most 253 characters). A bad value stops the configure with a message
# naming the setting.
# Usable from a project and in script mode:
#   cmake -DNAME=MainSiteHost -DVALUE=http://x -P cmake/PortalHostCheck.cmake

# The shape of a DNS host name, for a value already made of letters, digits, "." and "-" only:
# at most 253 characters, labels between the dots of 1 to 63 characters that neither start
# nor end with "-". A value that breaks it would be sent to the resolver and give a blank page.
function(quillmoor_host_name_problem value out_var)
  set(problem "")
  string(LENGTH "${value}" length)
  if(length GREATER 253)
    set(problem "it is ${length} characters long (a host name has at most 253)")
  elseif(value MATCHES "^\\." OR value MATCHES "\\.$" OR value MATCHES "\\.\\.")
    set(problem "it has an empty label (a \".\" at the start or end, or two in a row)")
  else()
    string(REPLACE "." ";" labels "${value}")
    foreach(label IN LISTS labels)
      string(LENGTH "${label}" label_length)
      if(label_length GREATER 63)
        set(problem "its label \"${label}\" is ${label_length} characters long (at most 63)")
        break()
      elseif(label MATCHES "^-" OR label MATCHES "-$")
        set(problem "its label \"${label}\" starts or ends with \"-\"")
        break()
      endif()
    endforeach()
  endif()
  set(${out_var} "${problem}" PARENT_SCOPE)
endfunction()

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
  elseif(NOT value MATCHES "^[A-Za-z0-9.-]+$")
    set(problem "it is not a host name (letters, digits, \".\" and \"-\" only)")
  else()
    quillmoor_host_name_problem("${value}" problem)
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
