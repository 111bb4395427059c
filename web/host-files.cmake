# What a host sends with the site, made from its one description, web/site-answers.json, for each
# kind of host: an nginx server block's include, a Caddy site block's import, an Apache Directory's
# include, and the _headers file that Cloudflare Pages and Netlify read in the site's folder. Each
# renders the same description in its server's syntax, and adds no rule of its own.
# Included by make-site.cmake, with ANSWERS (the description's text), POLICY (the page's
# Content-Security-Policy) and VERSION set.

# The description, in variables: answerHeaderCount and answerHeaderName_<i>, answerHeaderValue_<i>
# (the page's policy put in); answerMethods; answerCache (of every answer that names none);
# answerFolder (the file that a folder's address serves); answerFileCount and, for each file,
# answerName_<i>, answerPattern_<i> (a regular expression of the name), answerType_<i>,
# answerCache_<i>, answerDisposition_<i> (empty when none) and answerTwins_<i> (ON or OFF).
# Values are kept one a variable: a Content-Security-Policy holds semicolons, CMake's list separator.
macro(zorv_read_answers)
    string(JSON answerHeaderCount LENGTH "${ANSWERS}" headers)
    math(EXPR lastHeader "${answerHeaderCount} - 1")
    foreach(i RANGE ${lastHeader})
        string(JSON answerHeaderName_${i} GET "${ANSWERS}" headers ${i} 0)
        string(JSON value GET "${ANSWERS}" headers ${i} 1)
        string(REPLACE "@POLICY@" "${POLICY}" answerHeaderValue_${i} "${value}")
    endforeach()
    string(JSON methodCount LENGTH "${ANSWERS}" methods)
    math(EXPR lastMethod "${methodCount} - 1")
    set(answerMethods "")
    foreach(i RANGE ${lastMethod})
        string(JSON method GET "${ANSWERS}" methods ${i})
        list(APPEND answerMethods "${method}")
    endforeach()
    string(JSON answerCache GET "${ANSWERS}" cache)
    string(JSON answerFolder GET "${ANSWERS}" folder)
    string(JSON answerFileCount LENGTH "${ANSWERS}" files)
    math(EXPR lastFile "${answerFileCount} - 1")
    foreach(i RANGE ${lastFile})
        string(JSON name GET "${ANSWERS}" files ${i} name)
        string(REPLACE "@VERSION@" "${VERSION}" answerName_${i} "${name}")
        string(REPLACE "." "\\." answerPattern_${i} "${answerName_${i}}")
        string(JSON answerType_${i} GET "${ANSWERS}" files ${i} type)
        string(JSON answerCache_${i} ERROR_VARIABLE missing GET "${ANSWERS}" files ${i} cache)
        if(missing)
            set(answerCache_${i} "${answerCache}")
        endif()
        string(JSON answerDisposition_${i} ERROR_VARIABLE missing
               GET "${ANSWERS}" files ${i} disposition)
        if(missing)
            set(answerDisposition_${i} "")
        endif()
        string(JSON answerTwins_${i} ERROR_VARIABLE missing GET "${ANSWERS}" files ${i} twins)
        if(missing)
            set(answerTwins_${i} OFF)
        endif()
        if(answerName_${i} STREQUAL answerFolder)
            set(answerFolderIndex ${i})
        endif()
    endforeach()
    set(answerNames "")
    foreach(i RANGE ${lastFile})
        string(APPEND answerNames "${answerPattern_${i}}|")
    endforeach()
    string(REGEX REPLACE "\\|$" "" answerNames "${answerNames}")
endmacro()

# nginx: included in the server block, after its root.
function(zorv_nginx_file path)
    list(JOIN answerMethods "|" methods)
    set(text "# What an nginx host sends with zorv's site, made with the site from web/site-answers.json
# (its Content-Security-Policy carries the page's hashes: take the one built with the folder
# served). Include it in the server block that serves the site's folder, after its root, which
# like listen and TLS stays the host's:
#     root /srv/www/zorv;
#     include /etc/nginx/zorv-site.conf;
# The site may lie at the root of the host's addresses or under any path.

server_tokens off;
autoindex off;

# Each file goes out as it lies, or as the twin that the site holds compressed (.gz) to a browser
# that accepts it: nothing is compressed at each request.
gzip off;
gzip_static on;
gzip_vary on;

# Every type is a file's own, below.
types {
}
default_type application/octet-stream;

# On every answer, errors included. A location that sets a header of its own would drop these, so
# the locations below set the two variables instead.
set $zorv_cache \"${answerCache}\";
set $zorv_disposition \"\";
")
    math(EXPR last "${answerHeaderCount} - 1")
    foreach(i RANGE ${last})
        string(APPEND text "add_header ${answerHeaderName_${i}} \"${answerHeaderValue_${i}}\" always;\n")
    endforeach()
    string(APPEND text "add_header Cache-Control $zorv_cache always;
add_header Content-Disposition $zorv_disposition always;

if ($request_method !~ ^(${methods})$) {
    return 405;
}

# The site's own files, by name, in its folder wherever that lies; nothing else.
location / {
    return 404;
}
location ~ /\\. {
    return 404;
}
location ~ /$ {
    default_type \"${answerType_${answerFolderIndex}}\";
    try_files \${uri}${answerFolder} =404;
}
")
    math(EXPR last "${answerFileCount} - 1")
    foreach(i RANGE ${last})
        string(APPEND text "location ~ /${answerPattern_${i}}$ {\n")
        string(APPEND text "    default_type \"${answerType_${i}}\";\n")
        if(NOT answerCache_${i} STREQUAL answerCache)
            # Only the file that is there: an error answer is never kept long.
            string(APPEND text "    if (-f $request_filename) {\n")
            string(APPEND text "        set $zorv_cache \"${answerCache_${i}}\";\n    }\n")
        endif()
        if(answerDisposition_${i})
            string(APPEND text "    set $zorv_disposition \"${answerDisposition_${i}}\";\n")
        endif()
        string(APPEND text "}\n")
    endforeach()
    file(WRITE "${path}" "${text}")
endfunction()

# Caddy: imported in the site block, after its root. An error answer (handle_errors) takes none of
# the site block's headers: they are set there again.
function(zorv_caddy_file path)
    list(JOIN answerMethods " " methods)
    set(headers "")
    math(EXPR last "${answerHeaderCount} - 1")
    foreach(i RANGE ${last})
        string(REPLACE "\"" "\\\"" value "${answerHeaderValue_${i}}")
        string(APPEND headers "    ${answerHeaderName_${i}} \"${value}\"\n")
    endforeach()
    string(APPEND headers "    -Server\n")
    string(REGEX REPLACE "(^|\n)    " "\\1        " errorHeaders "${headers}")
    set(text "# What a Caddy host sends with zorv's site, made with the site from web/site-answers.json
# (its Content-Security-Policy carries the page's hashes: take the one built with the folder
# served). Import it in the site block that serves the site's folder, after its root, which like
# the address and TLS stays the host's:
#     example.org {
#         root * /srv/www/zorv
#         import /etc/caddy/zorv-site.Caddyfile
#     }
# The site may lie at the root of the host's addresses or under any path.

header {
${headers}}
header ?Cache-Control \"${answerCache}\"

@zorvNotAllowed not method ${methods}
error @zorvNotAllowed 405
# The site's own files, by name, in its folder wherever that lies; nothing else.
@zorvNotSite {
    not path_regexp (^|/)(${answerNames})?$
}
@zorvHidden path_regexp /\\.
error @zorvNotSite 404
error @zorvHidden 404

@zorvFolder path_regexp /$
header @zorvFolder Content-Type \"${answerType_${answerFolderIndex}}\"
")
    math(EXPR last "${answerFileCount} - 1")
    foreach(i RANGE ${last})
        string(APPEND text "@zorvFile${i} path_regexp /${answerPattern_${i}}$\n")
        string(APPEND text "header @zorvFile${i} Content-Type \"${answerType_${i}}\"\n")
        if(answerDisposition_${i})
            string(APPEND text "header @zorvFile${i} Content-Disposition \"${answerDisposition_${i}}\"\n")
        endif()
        if(NOT answerCache_${i} STREQUAL answerCache)
            # Only the file that is there: an error answer is never kept long.
            string(APPEND text "@zorvKept${i} {\n    path_regexp /${answerPattern_${i}}$\n    file\n}\n")
            string(APPEND text "header @zorvKept${i} Cache-Control \"${answerCache_${i}}\"\n")
        endif()
    endforeach()
    string(APPEND text "
# Each file goes out as it lies, or as the twin that the site holds compressed (.br, .gz) to a
# browser that accepts it: nothing is compressed at each request.
file_server {
    precompressed br gzip
}

handle_errors {
    header {
${errorHeaders}        Cache-Control \"${answerCache}\"
    }
}
")
    file(WRITE "${path}" "${text}")
endfunction()

# Apache: included in the Directory block of the site's folder. A header set "always" reaches error
# answers too; a rewrite to a twin ends there ([END]), so that no twin is served by its own name.
function(zorv_apache_file path)
    list(JOIN answerMethods "|" methods)
    set(text "# What an Apache host sends with zorv's site, made with the site from web/site-answers.json
# (its Content-Security-Policy carries the page's hashes: take the one built with the folder
# served). Include it in the Directory block of the site's folder; the server's own configuration
# sets \"ServerTokens Prod\", which only it can, and loads mod_headers, mod_rewrite and mod_mime
# (a2enmod headers rewrite):
#     <Directory /srv/www/zorv>
#         Include /etc/apache2/zorv-site.conf
#     </Directory>
# The site may lie at the root of the host's addresses or under any path.

ServerSignature Off
Options -Indexes -MultiViews
DirectoryIndex ${answerFolder}

")
    math(EXPR last "${answerHeaderCount} - 1")
    foreach(i RANGE ${last})
        string(APPEND text "Header always set ${answerHeaderName_${i}} \"${answerHeaderValue_${i}}\"\n")
    endforeach()
    string(APPEND text "Header always set Cache-Control \"${answerCache}\"

RewriteEngine On
RewriteCond %{REQUEST_METHOD} !^(${methods})$
RewriteRule ^ - [R=405,L]
# The site's own files, by name, in its folder wherever that lies; nothing else.
RewriteCond %{REQUEST_URI} /\\. [OR]
RewriteCond %{REQUEST_URI} !(^|/)(${answerNames})?$
RewriteRule ^ - [R=404,L]
# A folder without the site's page (one left there beside the site) is not found either, where
# Apache would answer that it exists but may not be listed (403).
RewriteCond %{REQUEST_FILENAME} -d
RewriteCond %{REQUEST_FILENAME}/${answerFolder} !-f
RewriteRule ^ - [R=404,L]

# Each file goes out as it lies, or as the twin that the site holds compressed (.br, .gz) to a
# browser that accepts it: nothing is compressed at each request.
RemoveType .br .gz
AddEncoding br .br
AddEncoding gzip .gz
")
    math(EXPR last "${answerFileCount} - 1")
    foreach(i RANGE ${last})
        if(answerTwins_${i})
            foreach(encoding IN ITEMS br gzip)
                set(twin ${encoding})
                if(encoding STREQUAL "gzip")
                    set(twin gz)
                endif()
                string(APPEND text "RewriteCond %{HTTP:Accept-Encoding} \\b${encoding}\\b\n")
                string(APPEND text "RewriteCond %{REQUEST_FILENAME}.${twin} -f\n")
                string(APPEND text "RewriteRule ^(.*/)?${answerPattern_${i}}$ $0.${twin} [NS,END]\n")
                if(i EQUAL answerFolderIndex)
                    # The folder's address, its file's twin.
                    string(APPEND text "RewriteCond %{HTTP:Accept-Encoding} \\b${encoding}\\b\n")
                    string(APPEND text "RewriteCond %{REQUEST_FILENAME}${answerFolder}.${twin} -f\n")
                    string(APPEND text "RewriteRule ^(.*/)?$ $0${answerFolder}.${twin} [NS,END]\n")
                endif()
            endforeach()
        endif()
    endforeach()
    string(APPEND text "\n")
    foreach(i RANGE ${last})
        set(twins "")
        if(answerTwins_${i})
            set(twins "(\\.br|\\.gz)?")
        endif()
        string(APPEND text "<FilesMatch \"^${answerPattern_${i}}${twins}$\">\n")
        string(APPEND text "    ForceType \"${answerType_${i}}\"\n")
        if(answerTwins_${i})
            string(APPEND text "    Header always append Vary Accept-Encoding\n")
        endif()
        if(answerDisposition_${i})
            string(APPEND text "    Header always set Content-Disposition \"${answerDisposition_${i}}\"\n")
        endif()
        if(NOT answerCache_${i} STREQUAL answerCache)
            # Only the file that is there: an error answer is never kept long.
            string(APPEND text "    Header always set Cache-Control \"${answerCache_${i}}\" \"expr=%{REQUEST_STATUS} == 200\"\n")
        endif()
        string(APPEND text "</FilesMatch>\n")
    endforeach()
    file(WRITE "${path}" "${text}")
endfunction()

# Cloudflare Pages and Netlify: _headers in the site's folder, which they serve at the root of the
# site's address. A header that two rules give is given twice: Cache-Control, Content-Type and
# Content-Disposition come from each file's rule alone.
function(zorv_headers_file path)
    set(text "/*\n")
    math(EXPR last "${answerHeaderCount} - 1")
    foreach(i RANGE ${last})
        string(APPEND text "  ${answerHeaderName_${i}}: ${answerHeaderValue_${i}}\n")
    endforeach()
    set(folderRule "/\n  Content-Type: ${answerType_${answerFolderIndex}}\n")
    string(APPEND folderRule "  Cache-Control: ${answerCache_${answerFolderIndex}}\n")
    string(APPEND text "${folderRule}")
    math(EXPR last "${answerFileCount} - 1")
    foreach(i RANGE ${last})
        string(APPEND text "/${answerName_${i}}\n  Content-Type: ${answerType_${i}}\n")
        string(APPEND text "  Cache-Control: ${answerCache_${i}}\n")
        if(answerDisposition_${i})
            string(APPEND text "  Content-Disposition: ${answerDisposition_${i}}\n")
        endif()
    endforeach()
    file(WRITE "${path}" "${text}")
endfunction()
