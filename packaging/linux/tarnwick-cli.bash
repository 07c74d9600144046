# Bash completion of tarnwick-cli: its commands, each command's options, and the operands a command
# takes (folders for list and archive; archives, folders and .md5 files for verify; archives for
# protect and repair).

_tarnwick_cli()
{
    local cur prev words cword
    _init_completion || return

    if ((cword == 1)); then
        COMPREPLY=($(compgen -W 'list archive verify protect repair --version --help --utf8' -- "$cur"))
        return
    fi

    local command=${words[1]}
    case $prev in
        --name | --recovery | -n | -r)
            return
            ;;
        --report | -o)
            _filedir '@(csv|html|htm)'
            return
            ;;
    esac

    local options
    case $command in
        list) options='--json --quiet --help' ;;
        archive) options='--name --quiet --recovery --help' ;;
        verify) options='--json --all --report --quiet --help' ;;
        protect) options='--recovery --quiet --help' ;;
        repair) options='--quiet --help' ;;
        *) return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    case $command in
        list | archive) _filedir -d ;;
        verify) _filedir '@(zip|md5)' ;;
        protect | repair) _filedir zip ;;
    esac
} && complete -F _tarnwick_cli tarnwick-cli
