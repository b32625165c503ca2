# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for hollyvane-cli: commands, their options and option values. Titles are not
# completed: listing them would need the master password.
_hollyvane_cli()
{
    local cur prev words cword
    _init_completion || return

    local commands="ls show totp add edit rm clip generate import export passwd seal unseal merge stignore check info"
    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --profile|-p) ((i++)) ;;
            -*) ;;
            *) command=${words[i]}; break ;;
        esac
    done

    case $prev in
        --profile|-p|--output|--breached) _filedir; return ;;
        --field)
            if [[ $command == clip ]]; then
                COMPREPLY=($(compgen -W "user password totp" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "title link user password notes" -- "$cur"))
            fi
            return ;;
        --format)
            if [[ $command == export ]]; then
                COMPREPLY=($(compgen -W "csv" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "keepassxc bitwarden chrome firefox csv" -- "$cur"))
            fi
            return ;;
        --encoding)
            COMPREPLY=($(compgen -W "utf-8 latin1 cp1252" -- "$cur"))
            return ;;
        --notes) COMPREPLY=($(compgen -W "-" -- "$cur")); return ;;
        --length|--seconds|--link|--user|--title) return ;;
    esac

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--profile --help --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    local options="--help"
    case $command in
        ls) options+=" --numbers" ;;
        show) options+=" --field --show-password" ;;
        add) options+=" --link --user --notes --generate" ;;
        edit) options+=" --title --link --user --notes --password --generate" ;;
        clip) options+=" --field --seconds" ;;
        generate) options+=" --length --no-symbols" ;;
        import) options+=" --format --encoding" ;;
        export) options+=" --format --output" ;;
        check) options+=" --breached" ;;
        merge) options+=" --dry-run" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ $command == import ]]; then
        _filedir csv
    elif [[ $command == merge ]]; then
        _filedir
    fi
} &&
    complete -F _hollyvane_cli hollyvane-cli
