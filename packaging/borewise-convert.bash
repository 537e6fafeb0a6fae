# bash completion for borewise-convert and borewise-demo-log    -*- shell-script -*-

# One function for both programs: $1 is the command being completed.
_borewise_convert() {
    local cur prev words cword split
    _init_completion -s || return

    local options takes_value
    if [[ ${1##*/} == borewise-demo-log || ${1##*/} == make_demo_log ]]; then
        options='-o --output -c --curves -s --start -i --interval -n --frames --end --size
            --seed --text-a --text-b -h --help'
        takes_value='@(-c|--curves|-s|--start|-i|--interval|-n|--frames|--end|--size|--seed|--text-a|--text-b)'
    else
        options='-o --output -d --output-dir --start --end --step --metric --decimetre --tab
            --concise --curves --curve-indexes --count --format --no-bom --decimals --csv-mnemonics
            --las-encoding --mnemonics --csv-safe --no-sync --info --json --strict --no-clobber
            --plot --plot-format --plot-only -v --verbose -j --jobs -q --quiet -h --help
            --version'
        # A number or a list the log decides: nothing sensible to offer.
        takes_value='@(--start|--end|--step|--curves|--curve-indexes|--count|--decimals|-j|--jobs)'
    fi

    case $prev in
        -o | --output | --mnemonics)
            _filedir
            return
            ;;
        -d | --output-dir)
            _filedir -d
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W 'table las csv' -- "$cur"))
            return
            ;;
        --las-encoding)
            COMPREPLY=($(compgen -W 'ascii utf-8 gb18030' -- "$cur"))
            return
            ;;
        --plot)
            # The plot's format comes from its extension.
            _filedir 'pdf|png|svg'
            return
            ;;
        --plot-format)
            COMPREPLY=($(compgen -W 'pdf png svg' -- "$cur"))
            return
            ;;
        $takes_value | -h | --help | --version)
            return
            ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    [[ $options == *--format* ]] || return
    # Logs first, by the extensions the window offers, in either letter case, then any file.
    _filedir 'zh|bz|log|ccl|cg'
    [[ ${#COMPREPLY[@]} -eq 0 ]] && _filedir
} &&
    complete -F _borewise_convert borewise-convert borewise-demo-log
