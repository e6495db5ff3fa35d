# bash completion for talvik-cli.
# The commands, the options and the values of --baud and --size are read from
# the program's own --help (once per shell), so they are always the ones the
# installed program takes; --port offers what `talvik-cli ports` lists; the
# table, the dump file, the image and any other file argument complete as files.

_talvik_cli_learn()
{
    local program=$1
    [[ ${_talvik_cli_learnt-} == "$program" ]] && return 0
    local help
    help=$("$program" --help 2>/dev/null) || return 1

    _talvik_cli_options=() _talvik_cli_commands=()
    declare -gA _talvik_cli_value=() _talvik_cli_args=() _talvik_cli_flags=()
    _talvik_cli_speeds=() _talvik_cli_sizes=()
    local line section= head name rest word current=
    while IFS= read -r line; do
        case $line in
        Options:) section=options; continue ;;
        Commands:) section=commands; continue ;;
        [A-Za-z]*) section=; continue ;;
        esac
        # A line that carries on an entry (the help is wrapped): the rest of a
        # command's synopsis, or more of an option's list of values.
        if [[ $line =~ ^\ {3,}([^ ].*)$ ]]; then
            rest=${BASH_REMATCH[1]}
            if [[ $section == commands && -n $current && $rest == \[* ]]; then
                _talvik_cli_synopsis "$current" "${rest%%  *}"
            elif [[ $section == options ]]; then
                _talvik_cli_values "$current" "$rest"
            fi
            continue
        fi
        # An entry's line.
        [[ $line =~ ^\ \ ([^ ].*)$ ]] || continue
        # The first column, up to the gap before the description.
        head=${BASH_REMATCH[1]%%  *}
        rest=${BASH_REMATCH[1]:${#head}}
        read -r name word <<<"$head"
        if [[ $section == options ]]; then
            name=${name#-?,}
            current=
            [[ $name == --* ]] || continue
            current=$name
            _talvik_cli_options+=("$name")
            # An option with a value shows its name (PORT, N, [=IMAGE]) after it.
            [[ -n $word ]] && _talvik_cli_value[$name]=$word
            _talvik_cli_values "$name" "$rest"
        elif [[ $section == commands ]]; then
            current=$name
            _talvik_cli_commands+=("$name")
            _talvik_cli_args[$name]=
            _talvik_cli_flags[$name]=
            _talvik_cli_synopsis "$name" "${head#"$name"}"
        fi
    done <<<"$help"
    _talvik_cli_learnt=$program
}

# The speeds of --baud and the size names of --size, wherever their description lists them.
_talvik_cli_values()
{
    local word
    case $1 in
    --baud) for word in $2; do [[ $word =~ ^[0-9]{3,}$ ]] && _talvik_cli_speeds+=("$word"); done ;;
    --size) for word in $2; do [[ $word =~ ^[0-9]+K$ ]] && _talvik_cli_sizes+=("$word"); done ;;
    esac
}

# A command's arguments and flags from (part of) its synopsis.
_talvik_cli_synopsis()
{
    local command=$1 word flag=
    for word in $2; do
        if [[ $word == \[--* ]]; then
            # "[--verify]", or "[--table" "FILE]" for an option with a value.
            word=${word#[}
            flag=${word%]}
            _talvik_cli_flags[$command]+=" $flag"
        elif [[ -n $flag && $word == *\] ]]; then
            _talvik_cli_value[$flag]=${word%]}
        else
            _talvik_cli_args[$command]+=" $word"
        fi
        [[ $word == *\] ]] && flag=
    done
}

# Words of the list that begin with the typed text, in any case: the tool takes any case.
_talvik_cli_any_case()
{
    local typed=${1,,} word
    shift
    COMPREPLY=()
    for word in "$@"; do
        [[ ${word,,} == "$typed"* ]] && COMPREPLY+=("$word")
    done
}

_talvik_cli_files()
{
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -- "$1"))
}

_talvik_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local program=${COMP_WORDS[0]}
    COMPREPLY=()
    _talvik_cli_learn "$program" || return 0

    # --simulate=IMAGE: bash splits the word at "=".
    if [[ $cur == = && $prev == --simulate ]]; then
        _talvik_cli_files ""
        return 0
    fi
    if [[ $prev == = && ${COMP_WORDS[COMP_CWORD - 2]} == --simulate ]]; then
        _talvik_cli_files "$cur"
        return 0
    fi

    # The value of an option.
    local wanted=${_talvik_cli_value[$prev]-}
    if [[ -n $wanted && $wanted != \[* ]]; then
        case $prev in
        --baud) COMPREPLY=($(compgen -W "${_talvik_cli_speeds[*]}" -- "$cur")) ;;
        --size) COMPREPLY=($(compgen -W "${_talvik_cli_sizes[*]}" -- "$cur")) ;;
        --port)
            if [[ $cur == */* ]]; then
                _talvik_cli_files "$cur"
            else
                # Each line's name; what follows a tab describes a USB adapter.
                # A Bluetooth controller's line ("--hci N") names no port.
                local ports=() port
                while IFS=$'\t' read -r port _; do
                    [[ -n $port && $port != -* && $port != *' '* ]] && ports+=("$port")
                done < <("$program" ports 2>/dev/null)
                _talvik_cli_any_case "$cur" "${ports[@]}"
            fi
            ;;
        --hci)
            local indices=() port
            while IFS=$'\t' read -r port _; do
                [[ $port == "--hci "* ]] && indices+=("${port#--hci }")
            done < <("$program" ports 2>/dev/null)
            COMPREPLY=($(compgen -W "${indices[*]}" -- "$cur"))
            ;;
        *) _talvik_cli_files "$cur" ;;
        esac
        return 0
    fi

    # The command, and how many of its arguments are already there.
    local i word command= given=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word == -* ]]; then
            wanted=${_talvik_cli_value[$word]-}
            [[ -n $wanted && $wanted != \[* ]] && ((i++))
            continue
        fi
        [[ $word == = ]] && { ((i++)); continue; }
        if [[ -z $command ]]; then
            [[ -n ${_talvik_cli_args[$word]+set} ]] && command=$word
        else
            ((given++))
        fi
    done

    if [[ $cur == -* ]]; then
        local offered="${_talvik_cli_options[*]}"
        [[ -n $command ]] && offered+=" ${_talvik_cli_flags[$command]}"
        COMPREPLY=($(compgen -W "$offered" -- "$cur"))
        return 0
    fi
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "${_talvik_cli_commands[*]}" -- "$cur"))
        return 0
    fi

    # "pool create URI ...": the word where POOL goes may name the subcommand.
    if [[ $command == pool && $given == 0 ]]; then
        _talvik_cli_files "$cur"
        COMPREPLY=($(compgen -W create -- "$cur") "${COMPREPLY[@]}")
        return 0
    fi

    local args=(${_talvik_cli_args[$command]})
    local arg=${args[given]-}
    case $arg in
    '') ;;
    *'|'*) COMPREPLY=($(compgen -W "${arg//|/ }" -- "$cur")) ;;
    ADDR | LEN | DATA | NAME) ;;
    *) _talvik_cli_files "$cur" ;;
    esac
    return 0
}

complete -F _talvik_cli talvik-cli
