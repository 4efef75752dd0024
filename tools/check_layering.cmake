# Refuses a source that reaches past its layer. Run as
#   cmake -DSOURCE_ROOT=<tree> -P check_layering.cmake
# and fails naming every offending line.
#
# The layers, from the bottom: platform/ (the only code that calls the
# operating system), console/, runtime/, app/; host/ is a program of its own
# on top of platform/. A layer includes its own headers and those of the
# layers it stands on; above platform/ only the platform's interface, the
# headers directly in platform/, is visible, never one implementation of it,
# and no header of the operating system's C interface.
#
# Within platform/ the same holds between its tiers: the interface and the
# code every platform compiles (the folders beside linux/ and windows/) see
# neither OS folder and no header of the operating system; linux/ and
# windows/ are glue to one system each and never see each other.
#
# Above platform/ the code is the same for every processor: no long double
# or __float80 (whose format is the processor's) and no inline assembly;
# reals go through platform/extended_real.h.
#
# The interface's headers are listed in platform/README.md, one table row
# each with its kind and the files of its code; the list is held against the
# folder (see the end of this file).

cmake_policy(VERSION 3.25)

if(NOT SOURCE_ROOT)
  message(FATAL_ERROR "check_layering: pass -DSOURCE_ROOT=<source tree>")
endif()

set(allowed_platform platform)
set(allowed_console console platform)
set(allowed_runtime runtime console platform)
set(allowed_app app runtime console)
set(allowed_host host platform)

set(offences 0)
foreach(layer platform console runtime app host)
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_ROOT}
       ${SOURCE_ROOT}/${layer}/*.h ${SOURCE_ROOT}/${layer}/*.cpp ${SOURCE_ROOT}/${layer}/*.S)
  foreach(source ${sources})
    set(os_tier "")
    if(source MATCHES "^platform/(linux|windows)/")
      set(os_tier ${CMAKE_MATCH_1})
    endif()
    set(line_number 0)
    file(STRINGS ${SOURCE_ROOT}/${source} all_lines)
    foreach(line IN LISTS all_lines)
      math(EXPR line_number "${line_number} + 1")
      if(NOT layer STREQUAL "platform" AND line MATCHES
         "(^|[^A-Za-z0-9_])(long[ \t]+double|__float80|asm|__asm__|__asm)([^A-Za-z0-9_]|$)")
        message(NOTICE "${source}:${line_number}: ${line}: above platform/ no ${CMAKE_MATCH_2} "
                       "(the processor's own; reals go through platform/extended_real.h)")
        math(EXPR offences "${offences} + 1")
      endif()
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
        continue()
      endif()
      set(kind ${CMAKE_MATCH_1})
      set(header ${CMAKE_MATCH_2})
      set(why "")
      if(kind STREQUAL "\"")
        string(REGEX MATCH "^[^/]+" top "${header}")
        if(NOT top IN_LIST allowed_${layer})
          list(JOIN allowed_${layer} "/, " seen)
          set(why "${layer}/ may include only ${seen}/")
        elseif(NOT layer STREQUAL "platform" AND header MATCHES "^platform/.*/")
          set(why "above platform/ only its interface (platform/*.h) is visible")
        elseif(layer STREQUAL "platform" AND header MATCHES "^platform/(linux|windows)/")
          set(seen_os ${CMAKE_MATCH_1})
          if(NOT os_tier)
            set(why "shared platform code sees neither platform/linux/ nor platform/windows/")
          elseif(NOT seen_os STREQUAL os_tier)
            set(why "platform/${os_tier}/ may not include platform/${seen_os}/")
          endif()
        endif()
      elseif(header MATCHES "\\.h$" OR header MATCHES "^(csignal|csetjmp)$")
        if(NOT layer STREQUAL "platform")
          set(why "only platform/ calls the operating system")
        elseif(NOT os_tier)
          set(why "only platform/linux/ and platform/windows/ call the operating system")
        endif()
      endif()
      if(why)
        message(NOTICE "${source}:${line_number}: ${line}: ${why}")
        math(EXPR offences "${offences} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

# The list of the interface: a row "| `name.h` | kind | code | what it is |"
# for every header directly in platform/, and none for anything else. An OS
# interface names its files relative to an OS folder, and each of them is in
# both; a portable header, or one with back ends, names its files (if any)
# relative to platform/, and none lies in an OS folder.
set(kinds "OS interface" "portable" "back ends")
set(list_offences 0)
macro(list_offence text)
  message(NOTICE "platform/README.md: ${text}")
  math(EXPR list_offences "${list_offences} + 1")
endmacro()
file(GLOB headers RELATIVE ${SOURCE_ROOT}/platform ${SOURCE_ROOT}/platform/*.h)
set(listed "")
if(NOT EXISTS ${SOURCE_ROOT}/platform/README.md)
  list_offence("missing: it lists the headers directly in platform/")
else()
  file(STRINGS ${SOURCE_ROOT}/platform/README.md rows REGEX "^\\| *`[^`]+` *\\|")
  foreach(row IN LISTS rows)
    if(NOT row MATCHES "^\\|([^|]*)\\|([^|]*)\\|([^|]*)\\|")
      list_offence("${row}: not a row of header, kind, code and what it is")
      continue()
    endif()
    string(STRIP "${CMAKE_MATCH_1}" name)
    string(STRIP "${CMAKE_MATCH_2}" kind)
    string(REGEX MATCHALL "`[^`]+`" code "${CMAKE_MATCH_3}")
    string(REPLACE "`" "" name "${name}")
    string(REPLACE "`" "" code "${code}")
    if(name IN_LIST listed)
      list_offence("${name} is listed twice")
      continue()
    endif()
    list(APPEND listed ${name})
    if(NOT name IN_LIST headers)
      list_offence("${name} is listed, but platform/${name} does not exist")
    elseif(NOT kind IN_LIST kinds)
      list(JOIN kinds " or " known)
      list_offence("${name}: the kind \"${kind}\" is none of ${known}")
    elseif(kind STREQUAL "OS interface")
      if(NOT code)
        list_offence("${name} is an OS interface but names no file of its code")
      endif()
      foreach(file IN LISTS code)
        foreach(os linux windows)
          if(NOT EXISTS ${SOURCE_ROOT}/platform/${os}/${file})
            list_offence("${name} is an OS interface, but platform/${os}/${file} does not exist")
          endif()
        endforeach()
      endforeach()
    else()
      set(what "is portable")
      if(kind STREQUAL "back ends")
        set(what "has back ends")
      endif()
      foreach(file IN LISTS code)
        if(file MATCHES "^(linux|windows)/")
          list_offence("${name} ${what}, but its code platform/${file} is OS glue")
        elseif(NOT EXISTS ${SOURCE_ROOT}/platform/${file})
          list_offence("${name} ${what}, but its code platform/${file} does not exist")
        endif()
      endforeach()
    endif()
  endforeach()
endif()
foreach(header IN LISTS headers)
  if(NOT header IN_LIST listed)
    list_offence("platform/${header} is not listed")
  endif()
endforeach()

set(failures "")
if(offences GREATER 0)
  list(APPEND failures "${offences} line(s) above reach past their layer or tier")
endif()
if(list_offences GREATER 0)
  list(APPEND failures "${list_offences} disagreement(s) of platform/README.md with the folder")
endif()
if(failures)
  list(JOIN failures "; " failures)
  message(FATAL_ERROR "${failures}")
endif()
