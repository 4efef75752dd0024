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

if(offences GREATER 0)
  message(FATAL_ERROR "${offences} line(s) above reach past their layer or tier")
endif()
