#!/bin/bash
# SPDX-License-Identifier: MIT
# The share a person could do by hand with standard tools: Info-ZIP zip at level 6, the same JSON
# body as Velmo's built with base64 in the shell, a curl PUT to the contents API and a curl POST to
# the link shortener. Prints the short link.
#
#     shell_share.sh API_BASE SHORTENER_BASE OWNER REPO HEADER_FILE WORK_DIR FILE...
#
# HEADER_FILE holds the "Authorization: token ..." line, so the token stays off the command line.
set -euo pipefail

api=$1 shortener=$2 owner=$3 repo=$4 headers=$5 work=$6
shift 6

first=$(basename "$1")
random15() { head -c 512 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9' | head -c 15; }
folder=$(random15)
name="${first//./_}_$(random15).zip"
archive="$work/$name"
body="$work/$name.json"

# -j: entries named by base name, as Velmo names them; -X: no extra fields, the smaller archive.
zip -6 -q -j -X "$archive" "$@"

{
    printf '{"path":"%s/%s","message":"\xe2\x98\x84\xef\xb8\x8f -> '"'"'%s'"'"' | %s","content":"' \
        "$folder" "$name" "$name" "$(date '+%d-%m-%Y %I:%M:%S')"
    base64 -w0 "$archive"
    printf '"}'
} >"$body"

# "Expect:" off: curl would otherwise wait for a 100 Continue before sending a large body.
reply=$(curl -sS --fail-with-body -X PUT -H @"$headers" -H 'Content-Type: text/plain; charset=utf-8' \
    -H 'Expect:' --data-binary @"$body" "$api/repos/$owner/$repo/contents/$folder/$name")
download=$(printf '%s' "$reply" | sed -n 's/.*"download_url":"\([^"]*\)".*/\1/p')
[ -n "$download" ] || { echo "shell_share: no download_url in: $reply" >&2; exit 1; }

short=$(curl -sS --fail-with-body -G -X POST --data-urlencode "url=$download" "${shortener}shorten")
link=$(printf '%s' "$short" | sed -n 's/.*"full_short_link":"\([^"]*\)".*/\1/p')
[ -n "$link" ] || { echo "shell_share: no short link in: $short" >&2; exit 1; }
echo "$link"
