#!/bin/bash
# Checks a manual page against its program's usage text: every long option
# and command the program's --help names is in the page, every option the
# page's OPTIONS section names is in the usage, and groff renders the page
# without a warning.
# usage: check_man_page.sh PROGRAM PAGE
set -u
program=$1
page=$2
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

usage=$("$program" --help 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "$program --help ended with status $status"
[ -n "$usage" ] || fail "$program --help printed nothing"

# The page's source with its escaped minus signs read as plain ones.
source=$(sed -e 's/\\-/-/g' "$page")
options_section=$(printf '%s\n' "$source" | sed -n '/^\.SH OPTIONS/,/^\.SH /p')
[ -n "$options_section" ] || fail "$page has no OPTIONS section"

for option in $(printf '%s\n' "$usage" | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    printf '%s\n' "$source" | grep -qE -- "(^|[^a-z-])${option}([^a-z-]|\$)" \
        || fail "$program --help names $option, $page does not"
done
for option in $(printf '%s\n' "$options_section" | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    printf '%s\n' "$usage" | grep -qE -- "(^|[^a-z-])${option}([^a-z-]|\$)" \
        || fail "$page describes $option, $program --help does not"
done
# Commands: usage lines of the form "  PROGRAM COMMAND ...".
name=$(basename "$program")
for command in $(printf '%s\n' "$usage" | sed -nE "s/^ *${name} ([a-z][a-z-]*).*/\\1/p" | sort -u); do
    printf '%s\n' "$source" | grep -qE -- "^\\.B ${name} ${command}\$" \
        || fail "$program --help names the command $command, the synopsis of $page does not"
done

warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "groff warns about $page: $warnings"
lexgrog "$page" >/dev/null 2>&1 || fail "$page has no NAME section that man-db can read"

[ "$failed" -eq 0 ] && echo "$page matches $program --help"
exit "$failed"
