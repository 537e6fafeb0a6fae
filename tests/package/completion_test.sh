#!/bin/bash
# The bash completion of borewise-convert: what it offers after typical words, and that it
# knows every long option the program's --help lists.
# Usage: completion_test.sh COMPLETION_FILE BOREWISE_CONVERT SCRATCH_DIR
set -u
completion=$1
tool=$2
scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch/logs" "$scratch/tables"
touch "$scratch/a.ZH" "$scratch/b.log" "$scratch/notes.txt" "$scratch/old.pdf"
cd "$scratch" || exit 1

# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$completion"

failures=0
# complete LINE EXPECTED: what <TAB> at the end of LINE offers, sorted, one line.
check() {
    local line=$1 expected=$2
    COMP_LINE=$line
    COMP_POINT=${#line}
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _borewise_convert borewise-convert "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
    got=${got% }
    if [[ $got != "$expected" ]]; then
        echo "completion_test: '$line': got '$got', expected '$expected'" >&2
        failures=$((failures + 1))
    fi
}

check "borewise-convert --for" "--format"
check "borewise-convert --format " "csv las table"
check "borewise-convert --format l" "las"
check "borewise-convert --no-" "--no-bom --no-clobber --no-sync"
check "borewise-convert -d " "logs tables"
# Logs by their extensions, in either letter case, and folders.
check "borewise-convert " "a.ZH b.log logs tables"
check "borewise-convert --strict n" "notes.txt"
check "borewise-convert --plot" "--plot --plot-format --plot-only"
check "borewise-convert --plot-format " "pdf png svg"
# A plot by the extensions that choose its format, and folders.
check "borewise-convert --plot " "logs old.pdf tables"

# Every long option of --help is offered.
for option in $("$tool" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option\b" "$completion" || {
        echo "completion_test: $option of --help is not completed" >&2
        failures=$((failures + 1))
    }
done
exit $((failures > 0))
