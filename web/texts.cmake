# The page's texts, one file a language in texts/, named by the language's tag: its name in itself,
# its direction ("ltr" or "rtl"), how it groups a number's digits (a pattern such as "#,##0"), the
# text that joins a duration's parts (" " in "7 min 12 s", none in "7分12秒"), and its texts by
# key. English (en.json) is the reference: a language that lacks one of its texts, has one that it
# has not, or drops or adds a placeholder ("{file}") stops the build, which names the language and
# the text.

# The placeholders of a text, sorted.
function(zorv_placeholders text result)
    string(REGEX MATCHALL "{[A-Za-z]+}" found "${text}")
    list(SORT found)
    set(${result} "${found}" PARENT_SCOPE)
endfunction()

# A text as a JSON string, with no "<" that could end the element that holds it in the page.
function(zorv_json_string text result)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "<" "\\u003c" text "${text}")
    set(${result} "\"${text}\"" PARENT_SCOPE)
endfunction()

# The keys of the object at the path in the JSON text.
function(zorv_json_keys json result)
    string(JSON count LENGTH "${json}" ${ARGN})
    set(keys "")
    if(count GREATER 0)
        math(EXPR last "${count} - 1")
        foreach(index RANGE ${last})
            string(JSON key MEMBER "${json}" ${ARGN} ${index})
            list(APPEND keys "${key}")
        endforeach()
    endif()
    set(${result} "${keys}" PARENT_SCOPE)
endfunction()

# Every language of the folder, checked against English, as a JSON object by tag (English first,
# then by tag): { name, direction, numbers, durationJoiner, texts: { key: text } }.
function(zorv_read_languages folder result)
    file(READ "${folder}/en.json" english)
    zorv_json_keys("${english}" keys texts)
    file(GLOB files RELATIVE "${folder}" "${folder}/*.json")
    list(REMOVE_ITEM files en.json)
    list(SORT files)
    # Joined as strings, not as lists: a text may hold a ";".
    set(languages "")
    foreach(file IN ITEMS en.json ${files})
        string(REGEX REPLACE "\\.json$" "" tag "${file}")
        file(READ "${folder}/${file}" json)
        string(JSON ownTexts ERROR_VARIABLE problem GET "${json}" texts)
        if(problem)
            message(FATAL_ERROR "The texts of ${tag} (${folder}/${file}) cannot be read: ${problem}")
        endif()
        set(fields "")
        foreach(field IN ITEMS name direction numbers durationJoiner)
            string(JSON value ERROR_VARIABLE problem GET "${json}" ${field})
            # Only a duration's joiner may be empty: some languages join its parts with nothing.
            if(problem OR (value STREQUAL "" AND NOT field STREQUAL "durationJoiner"))
                message(FATAL_ERROR "The language ${tag} has no ${field} (${folder}/${file})")
            endif()
            set(${field} "${value}")
            zorv_json_string("${value}" literal)
            string(APPEND fields "\"${field}\":${literal},")
        endforeach()
        if(NOT direction MATCHES "^(ltr|rtl)$")
            message(FATAL_ERROR "The language ${tag} is written \"${direction}\": ltr or rtl")
        endif()
        if(NOT numbers MATCHES "^#[^#0]+(##[^#0]+)?##0$")
            message(FATAL_ERROR "The language ${tag} groups digits as \"${numbers}\": a pattern "
                                "such as \"#,##0\" or \"#,##,##0\"")
        endif()

        zorv_json_keys("${json}" ownKeys texts)
        set(texts "")
        foreach(key IN LISTS keys)
            if(NOT key IN_LIST ownKeys)
                message(FATAL_ERROR "The language ${tag} lacks the text \"${key}\"")
            endif()
            string(JSON englishText GET "${english}" texts ${key})
            string(JSON text GET "${json}" texts ${key})
            zorv_placeholders("${englishText}" expected)
            zorv_placeholders("${text}" found)
            if(NOT found STREQUAL expected)
                message(FATAL_ERROR "The language ${tag} has the placeholders \"${found}\" in the "
                                    "text \"${key}\", where English has \"${expected}\"")
            endif()
            zorv_json_string("${text}" literal)
            if(NOT texts STREQUAL "")
                string(APPEND texts ",")
            endif()
            string(APPEND texts "\"${key}\":${literal}")
        endforeach()
        foreach(key IN LISTS ownKeys)
            if(NOT key IN_LIST keys)
                message(FATAL_ERROR "The language ${tag} has the text \"${key}\", which English has not")
            endif()
        endforeach()
        if(NOT languages STREQUAL "")
            string(APPEND languages ",")
        endif()
        string(APPEND languages "\"${tag}\":{${fields}\"texts\":{${texts}}}")
    endforeach()
    set(${result} "{${languages}}" PARENT_SCOPE)
endfunction()

# Sets TEXT_<key> to each English text as markup, for the page's template: tag.txt kept left to
# right, as the script keeps it.
function(zorv_markup_texts file)
    file(READ "${file}" english)
    zorv_json_keys("${english}" keys texts)
    foreach(key IN LISTS keys)
        string(JSON text GET "${english}" texts ${key})
        string(REPLACE "&" "&amp;" text "${text}")
        string(REPLACE "<" "&lt;" text "${text}")
        string(REPLACE "{file}" "<span dir=\"ltr\">tag.txt</span>" text "${text}")
        set(TEXT_${key} "${text}" PARENT_SCOPE)
    endforeach()
endfunction()
