# SPDX-License-Identifier: GPL-3.0-or-later
# The release notes are written once, in NEWS.md, and given to the Debian change log and the
# AppStream file from there. NEWS.md holds one section per release, newest first: a line
# "## <version> (<yyyy-mm-dd>)", then items "- <text>", continued on lines indented by two
# blanks; lines of at most 76 columns keep the change log within 80.
#
# hv_release_notes(<NEWS.md> <maintainer>) sets in the caller
#   HV_RELEASE_DATE        the newest release's date, yyyy-mm-dd
#   HV_APPSTREAM_RELEASES  the <release> elements, newest first, each with its notes
#   HV_DEBIAN_CHANGELOG    the Debian change log
# and stops the configuration when the newest release is not PROJECT_VERSION.

# "Wed, 16 Dec 2026 00:00:00 +0000" for "2026-12-16".
function(_hv_changelog_date date out)
    string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _ "${date}")
    math(EXPR year "${CMAKE_MATCH_1}")
    math(EXPR month "${CMAKE_MATCH_2}")
    math(EXPR day "${CMAKE_MATCH_3}")
    set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
    set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    set(day_names Sun Mon Tue Wed Thu Fri Sat)
    math(EXPR m "${month} - 1")
    list(GET month_offsets ${m} offset)
    list(GET month_names ${m} month_name)
    set(y ${year})
    if(month LESS 3)
        math(EXPR y "${year} - 1")
    endif()
    math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
    list(GET day_names ${weekday} day_name)
    set(${out} "${day_name}, ${CMAKE_MATCH_3} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

function(_hv_xml_text text out)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    string(REGEX REPLACE "`([^`]*)`" "<code>\\1</code>" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(hv_release_notes news maintainer)
    file(READ "${news}" content)
    # Semicolons would split CMake's lists: they stand aside while the lines are walked.
    string(REPLACE ";" "HV-SEMICOLON" content "${content}")
    string(REPLACE "\n" ";" lines "${content}")

    set(releases "")
    set(changelog "")
    set(item "")
    set(version "")
    foreach(line IN LISTS lines ITEMS "## end (0-0-0)")
        if(NOT item STREQUAL "" AND NOT line MATCHES "^  [^ ]")
            _hv_xml_text("${item}" xml)
            string(APPEND releases "          <li>${xml}</li>\n")
            set(item "")
        endif()
        if(line MATCHES "^## ([^ ]+) \\(([0-9-]+)\\)$")
            if(NOT version STREQUAL "")
                string(APPEND releases "        </ul>\n      </description>\n    </release>\n")
                _hv_changelog_date("${date}" stamp)
                string(APPEND changelog "\n -- ${maintainer}  ${stamp}\n")
            endif()
            set(version "${CMAKE_MATCH_1}")
            set(date "${CMAKE_MATCH_2}")
            if(version STREQUAL "end")
                break()
            endif()
            if(releases STREQUAL "")
                if(NOT version STREQUAL PROJECT_VERSION)
                    message(FATAL_ERROR "${news}: the newest release is ${version}, not ${PROJECT_VERSION}")
                endif()
                set(HV_RELEASE_DATE "${date}" PARENT_SCOPE)
            else()
                string(APPEND changelog "\n")
            endif()
            string(APPEND releases "    <release version=\"${version}\" date=\"${date}\">\n"
                                   "      <description>\n        <ul>\n")
            string(APPEND changelog "hollyvane (${version}) unstable; urgency=medium\n\n")
        elseif(NOT version STREQUAL "" AND line MATCHES "^- (.+)$")
            set(item "${CMAKE_MATCH_1}")
            string(APPEND changelog "  * ${CMAKE_MATCH_1}\n")
        elseif(NOT item STREQUAL "" AND line MATCHES "^  (.+)$")
            string(APPEND item " ${CMAKE_MATCH_1}")
            string(APPEND changelog "    ${CMAKE_MATCH_1}\n")
        endif()
    endforeach()

    string(REPLACE "HV-SEMICOLON" ";" releases "${releases}")
    string(REPLACE "HV-SEMICOLON" ";" changelog "${changelog}")
    set(HV_APPSTREAM_RELEASES "${releases}" PARENT_SCOPE)
    set(HV_DEBIAN_CHANGELOG "${changelog}" PARENT_SCOPE)
endfunction()
