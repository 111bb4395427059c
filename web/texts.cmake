# The page's texts, one file a language in texts/, named by the language's tag: its name in itself,
# its direction ("ltr" or "rtl"), how it groups a number's digits (a pattern such as "#,##0"), its
# decimal mark ("." or ","), the text that joins a duration's parts (" " in "7 min 12 s", none in
# "7分12秒"), and its texts by key, in two sections: "texts", which the page carries, and
# "servedTexts", which only the served site shows once its page has loaded, and which it serves
# beside the page (served-texts.json) rather than in it: the page carries every language, and each
# of its bytes counts. English (en.json) is the reference: a language that lacks one of its texts,
# has one that it has not, drops or adds a placeholder ("{file}"), or parts a count or a size from
# its unit with a space at which a line may break, stops the build, which names the language and
# the text.

# The placeholders that a text names, sorted, each once: a language may name one twice where its
# sentence needs it.
function(zorv_placeholders text result)
    string(REGEX MATCHALL "{[A-Za-z]+}" found "${text}")
    list(REMOVE_DUPLICATES found)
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

# One section ("texts" or "servedTexts") of every language of the folder, checked against English's,
# as one JSON object: the section's keys, in English's order, and the languages by tag, English
# first, then by each language's name in itself, as the picker lists them (which also keeps the
# languages of one script together, as compression likes them). Each language is { texts: [text,
# in the order of the keys] }, with { name, direction, numbers, decimal, durationJoiner } too in the
# page's own section. The keys are written once, not once a language.
function(zorv_read_languages folder section result)
    file(READ "${folder}/en.json" english)
    zorv_json_keys("${english}" keys ${section})
    file(GLOB files RELATIVE "${folder}" "${folder}/*.json")
    list(REMOVE_ITEM files en.json)
    set(byName "")
    foreach(file IN LISTS files)
        file(READ "${folder}/${file}" json)
        string(JSON name ERROR_VARIABLE problem GET "${json}" name)
        list(APPEND byName "${name}\t${file}")
    endforeach()
    list(SORT byName)
    list(TRANSFORM byName REPLACE "^.*\t" "")
    # Joined as strings, not as lists: a text may hold a ";".
    set(languages "")
    foreach(file IN ITEMS en.json ${byName})
        string(REGEX REPLACE "\\.json$" "" tag "${file}")
        file(READ "${folder}/${file}" json)
        string(JSON ownTexts ERROR_VARIABLE problem GET "${json}" ${section})
        if(problem)
            message(FATAL_ERROR "The ${section} of ${tag} (${folder}/${file}) cannot be read: "
                                "${problem}")
        endif()
        set(fields "")
        foreach(field IN ITEMS name direction numbers decimal durationJoiner)
            string(JSON value ERROR_VARIABLE problem GET "${json}" ${field})
            # Only a duration's joiner may be empty: some languages join its parts with nothing.
            if(problem OR (value STREQUAL "" AND NOT field STREQUAL "durationJoiner"))
                message(FATAL_ERROR "The language ${tag} has no ${field} (${folder}/${file})")
            endif()
            set(${field} "${value}")
            zorv_json_string("${value}" literal)
            string(APPEND fields "\"${field}\":${literal},")
        endforeach()
        if(NOT section STREQUAL "texts")
            set(fields "")
        endif()
        if(NOT direction MATCHES "^(ltr|rtl)$")
            message(FATAL_ERROR "The language ${tag} is written \"${direction}\": ltr or rtl")
        endif()
        if(NOT numbers MATCHES "^#[^#0]+(##[^#0]+)?##0$")
            message(FATAL_ERROR "The language ${tag} groups digits as \"${numbers}\": a pattern "
                                "such as \"#,##0\" or \"#,##,##0\"")
        endif()
        if(NOT decimal MATCHES "^[.,]$")
            message(FATAL_ERROR "The language ${tag} marks decimals with \"${decimal}\": \".\" "
                                "or \",\"")
        endif()

        zorv_json_keys("${json}" ownKeys ${section})
        set(texts "")
        foreach(key IN LISTS keys)
            if(NOT key IN_LIST ownKeys)
                message(FATAL_ERROR "The language ${tag} lacks the text \"${key}\"")
            endif()
            string(JSON englishText GET "${english}" ${section} ${key})
            string(JSON text GET "${json}" ${section} ${key})
            zorv_placeholders("${englishText}" expected)
            zorv_placeholders("${text}" found)
            if(NOT found STREQUAL expected)
                message(FATAL_ERROR "The language ${tag} has the placeholders \"${found}\" in the "
                                    "text \"${key}\", where English has \"${expected}\"")
            endif()
            # A count or a size and its unit never part at a line's end.
            if(text MATCHES "{(count|size)} ")
                message(FATAL_ERROR "The language ${tag} parts {${CMAKE_MATCH_1}} from what "
                                    "follows it in the text \"${key}\": join them with a no-break "
                                    "space")
            endif()
            zorv_json_string("${text}" literal)
            if(NOT texts STREQUAL "")
                string(APPEND texts ",")
            endif()
            string(APPEND texts "${literal}")
        endforeach()
        foreach(key IN LISTS ownKeys)
            if(NOT key IN_LIST keys)
                message(FATAL_ERROR "The language ${tag} has the text \"${key}\", which English has not")
            endif()
        endforeach()
        if(NOT languages STREQUAL "")
            string(APPEND languages ",")
        endif()
        string(APPEND languages "\"${tag}\":{${fields}\"texts\":[${texts}]}")
    endforeach()
    list(JOIN keys "\",\"" keyList)
    set(${result} "{\"keys\":[\"${keyList}\"],\"languages\":{${languages}}}" PARENT_SCOPE)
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
