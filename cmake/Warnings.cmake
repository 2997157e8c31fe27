# Compiler warnings for every target this project defines (Qt's imported targets are not
# ours and are left alone). QUILLMOOR_WARNINGS_AS_ERRORS turns each warning into an error:
# scripts/test.sh (and so CI) builds with it, so a new warning stops the run; a plain build
# and scripts/run.sh only report them.

option(QUILLMOOR_WARNINGS_AS_ERRORS "Stop the build on any compiler warning" OFF)

set(QUILLMOOR_WARNING_FLAGS -Wall -Wextra)
if(QUILLMOOR_WARNINGS_AS_ERRORS)
  list(APPEND QUILLMOOR_WARNING_FLAGS -Werror)
endif()

# Walks the directory tree from <dir> and adds the flags to every target that compiles code.
# Called once after the last add_subdirectory, so a target added anywhere later in the tree
# cannot be forgotten.
function(quillmoor_apply_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${target} PRIVATE ${QUILLMOOR_WARNING_FLAGS})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    quillmoor_apply_warnings(${subdir})
  endforeach()
endfunction()
