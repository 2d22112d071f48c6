# bash completion for korvis-export

_korvis_export()
{
    local cur prev words cword
    _init_completion -s || return

    case $prev in
        --db)
            _filedir
            return
            ;;
        --config)
            _filedir -d
            return
            ;;
        --backup)
            # The path is optional: alone, --backup means the standard backup folders.
            if [[ $cur != -* ]]; then
                _filedir -d
                return
            fi
            ;;
        --appearance)
            COMPREPLY=($(compgen -W 'light dark' -- "$cur"))
            return
            ;;
        --device)
            return
            ;;
    esac

    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--db --demo --backup --device --config --appearance --help
            --help-all --version' -- "$cur"))
    fi
} &&
    complete -F _korvis_export korvis-export

# ex: filetype=sh
